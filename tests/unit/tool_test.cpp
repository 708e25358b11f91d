// The tool's argument reading and its decisions, in-process against a
// traced window: the order of its register accesses, and that a refused
// command line neither prints nor touches a register.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "clockinfo.hpp"
#include "cpuclock.hpp"
#include "trace.hpp"

using namespace cpuctrl;
using trace::R;
using trace::Trace;
using trace::W;

namespace {

// Pins the parsing that both command lines depend on. A sign separated from its digits, or a
// second sign, gives 0, and so does a byte above 0x7F before a digit. Overlong input wraps instead
// of saturating: twenty nines leave 1661992959 modulo 2^32.
TEST(ReadNumber, FollowsTheToolsDecimalRules)
{
    struct Case {
        const char *text;
        int32_t value;
    };
    const Case cases[] = {
        {"0", 0},
        {"10", 10},
        {"-5", -5},
        {"+07", 7},
        {"-0", 0},
        {"", 0},
        {"abc", 0},
        {"0x10", 0},
        {"36.9", 36},
        {"200MHz", 200},
        {" \t\n\v\f\r12", 12},
        {"  -20", -20},
        {"- 5", 0},
        {"+ 5", 0},
        {"--5", 0},
        {"+-5", 0},
        {"-+5", 0},
        {"1 2", 1},
        {"2147483647", 2147483647},
        {"2147483648", INT32_MIN},
        {"-2147483648", INT32_MIN},
        {"4294967295", -1},
        {"4294967301", 5},
        {"4294967496", 200},
        {"-4294967295", 1},
        {"99999999999999999999", 1661992959},
        {"\x85"
         "5",
         0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cpuclock::read_number(c.text), c.value) << '"' << c.text << '"';
    }
}

// Shared ground for the cpuclock and clockinfo tests: a window preset with three PLL value words
// and an in-memory file for the output. A new fixture is built for every test, but runs within one
// test share the registers and the file, so a loop has to reset whatever it compares.
class Tool : public ::testing::Test {
protected:
    Tool() : out_(memfd_create("cpuclock-out", MFD_CLOEXEC))
    {
        win.set(FPLL_VAL_REG, 0x4904);
        win.set(UPLL_VAL_REG, 0x4F02);
        win.set(APLL_VAL_REG, 0x3C06);
        win.set(PLL_POWER_REG, 0x0100);
        // Lets the window note how much output exists at each register access;
        // output_at_accesses() returns those sizes.
        win.output_fd = out_;
    }
    ~Tool() override { close(out_); }

    // Runs the tool with `args` after the program name.
    int run(std::vector<const char *> args)
    {
        args.insert(args.begin(), "cpuclock");
        int status = -1;
        // traffic is replaced on every run, while the output file keeps growing until
        // truncate_output() is called.
        traffic = win.record([&] { status = cpuclock::run(static_cast<int>(args.size()), args.data(), out_); });
        return status;
    }

    int out() const { return out_; }
    // ftruncate leaves the file position where it was. Without the seek back to 0, the next run
    // would write at the old position and the file would begin with a gap of zero bytes.
    void truncate_output() const
    {
        [[maybe_unused]] const int done = ftruncate(out_, 0);
        lseek(out_, 0, SEEK_SET);
    }

    std::string output() const
    {
        std::string text(4096, '\0');
        // Reads from offset 0 without moving the position that the tool's writes share.
        const ssize_t n = pread(out_, text.data(), text.size(), 0);
        text.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return text;
    }

    trace::Window win;
    Trace traffic;

private:
    int out_;
};

TEST_F(Tool, RefusedCommandLinesPrintNothingAndTouchNoRegister)
{
    // The rows cover a wrong number of arguments, then offsets just outside -20..36 for source 0
    // and -5..10 for other sources, then frequencies just outside 33..320. Rows with one good and
    // one bad number show that everything is checked before the first action. Wrapped numbers are
    // judged by their result: 4294967333 counts as 37.
    const std::vector<std::vector<const char *>> refused = {
        {},
        {"0"},
        {"0", "10", "200", "1"},
        {"0", "10", "200", "1", "2"},
        {"0", "37"},
        {"0", "-21"},
        {"1", "11"},
        {"1", "-6"},
        {"-1", "11"},
        {"7", "-6"},
        {"0", "10", "32"},
        {"0", "10", "321"},
        {"0", "10", "abc"},
        {"0", "99", "200"},
        {"1", "-6", "33"},
        {"0", "4294967333", "200"},
        {"0", "0", "4294967617"},
    };
    for (const auto &args : refused) {
        EXPECT_EQ(run(args), cpuclock::EXIT_REFUSED) << ::testing::PrintToString(args);
        EXPECT_EQ(traffic, Trace{}) << ::testing::PrintToString(args);
    }
    EXPECT_EQ(output(), "");
}

TEST_F(Tool, ThreeArgumentFormProgramsDisplayClockThenFpllThenReadsBack)
{
    win.set(DISP_CLK_REG, 0x1234);
    ASSERT_EQ(run({"0", "10", "200"}), cpuclock::EXIT_DONE);
    // The FPLL value register still holds the old word: the tool does not
    // wait for the PLL, and line 5 shows what it reads right away.
    const Trace expected{
        W(DISP_CLK_REG, 0x6400), R(DISP_CLK_REG, 0x6400),  W(FPLL_SET_REG, 0x4904), R(FPLL_VAL_REG, 0x4904),
        R(CLK_DIV_REG, 0x0000),  R(PLL_POWER_REG, 0x0100), R(UPLL_VAL_REG, 0x4F02), R(PLL_POWER_REG, 0x0100),
    };
    EXPECT_EQ(traffic, expected);
    EXPECT_EQ(output(), "set Timing-Prescaler = 10\r\n"
                        "...set to FPLL-Clockgen...\r\n"
                        "set LCD-Timing = 0x6400\r\n"
                        "set CPU-Frequency = 200MHz\r\n"
                        "Sys.-Freq. = 199065600Hz M73 P1 S0\r\n"
                        "UCLK-Freq. = 80179200Hz\r\n"
                        "ACLK-Freq. = 0Hz\r\n");
}

// Without a frequency argument there is no FPLL setting write and no CPU frequency line. Source 1
// starts from 0x89, and 0x89 - 5 = 0x84 gives the display word 0x8400.
TEST_F(Tool, TwoArgumentFormNeverWritesTheFpll)
{
    win.set(CLK_DIV_REG, 0x0001);
    win.set(PLL_POWER_REG, 0x0000);
    ASSERT_EQ(run({"1", "-5"}), cpuclock::EXIT_DONE);
    const Trace expected{
        W(DISP_CLK_REG, 0x8400),  R(DISP_CLK_REG, 0x8400), R(FPLL_VAL_REG, 0x4904),  R(CLK_DIV_REG, 0x0001),
        R(PLL_POWER_REG, 0x0000), R(UPLL_VAL_REG, 0x4F02), R(PLL_POWER_REG, 0x0000), R(APLL_VAL_REG, 0x3C06),
    };
    EXPECT_EQ(traffic, expected);
    EXPECT_EQ(output(), "set Timing-Prescaler = -5\r\n"
                        "...set to UPLL-Clockgen...\r\n"
                        "set LCD-Timing = 0x8400\r\n"
                        "Sys.-Freq. = 99532800Hz M73 P1 S0\r\n"
                        "UCLK-Freq. = 80179200Hz\r\n"
                        "ACLK-Freq. = 41779200Hz\r\n");
}

// The report is the user's record of what was done before each step: every
// line must be out before the register write that follows it, whatever
// happens to the process after that write.
TEST_F(Tool, EachReportLineIsOutBeforeTheAccessesThatFollowIt)
{
    // lines_out has one entry per register access, in trace order. The ACLK line is not listed,
    // because no access follows it.
    struct Case {
        std::vector<const char *> args;
        std::vector<std::string> lines;
        std::vector<std::size_t> lines_out; // at each access, how many lines were out
    };
    const Case cases[] = {
        {{"0", "10", "200"},
         {"set Timing-Prescaler = 10\r\n", "...set to FPLL-Clockgen...\r\n", "set LCD-Timing = 0x6400\r\n",
          "set CPU-Frequency = 200MHz\r\n", "Sys.-Freq. = 199065600Hz M73 P1 S0\r\n", "UCLK-Freq. = 80179200Hz\r\n"},
         // display clock written and read; FPLL written, read back with the
         // divider; UCLK's two reads; ACLK's power bit
         {2, 2, 4, 4, 4, 5, 5, 6}},
        {{"1", "-5"},
         {"set Timing-Prescaler = -5\r\n", "...set to UPLL-Clockgen...\r\n", "set LCD-Timing = 0x8400\r\n",
          "Sys.-Freq. = 199065600Hz M73 P1 S0\r\n", "UCLK-Freq. = 80179200Hz\r\n"},
         {2, 2, 3, 3, 4, 4, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        truncate_output();
        ASSERT_EQ(run(c.args), cpuclock::EXIT_DONE);
        // Turns line counts into byte counts. In the first case two lines are 27 + 28 = 55 bytes,
        // so the display clock write must find 55 bytes in the file. A line held back in a buffer
        // would make the number too small, and one printed too early would make it too large.
        std::vector<long> expected;
        for (const std::size_t n : c.lines_out) {
            std::size_t bytes = 0;
            for (std::size_t i = 0; i < n; ++i) {
                bytes += c.lines.at(i).size();
            }
            expected.push_back(static_cast<long>(bytes));
        }
        EXPECT_EQ(win.output_at_accesses(), expected) << ::testing::PrintToString(traffic);
    }
}

// The rows also fix the format: four hexadecimal digits in upper case, padded with zeros.
TEST_F(Tool, LineThreeShowsWhatTheDisplayClockReadsBack)
{
    // A register that does not read back what was written.
    const std::pair<uint16_t, const char *> cases[] = {
        {0x0012, "set LCD-Timing = 0x0012\r\n"},
        {0x00AB, "set LCD-Timing = 0x00AB\r\n"},
        {0xBEEF, "set LCD-Timing = 0xBEEF\r\n"},
    };
    for (const auto &[reads, line] : cases) {
        // The hook puts the chosen value back before each read of the display clock, so the word
        // the tool wrote is never seen. The name is captured by copy through an initializer
        // because a structured binding cannot portably be captured directly.
        win.before_read = [&, reads = reads](RegOffset off) {
            if (off == DISP_CLK_REG) {
                win.set(DISP_CLK_REG, reads);
            }
        };
        truncate_output();
        ASSERT_EQ(run({"0", "10"}), cpuclock::EXIT_DONE);
        // Searching for the preceding line together with this one also checks that they are
        // adjacent.
        EXPECT_NE(output().find(std::string("...set to FPLL-Clockgen...\r\n") + line), std::string::npos) << output();
    }
}

} // namespace

namespace {

// Inherits the preset registers and the output file from Tool but runs clockinfo, so both programs
// are tested against the same starting state.
class ClockInfo : public Tool {
protected:
    int run_info(std::vector<const char *> args)
    {
        args.insert(args.begin(), "clockinfo");
        int status = -1;
        traffic = win.record([&] { status = clockinfo::run(static_cast<int>(args.size()), args.data(), out()); });
        return status;
    }
};

// Also requires each access to be 16 bits wide. An empty trace passes, so the callers check the
// printed text as well.
bool only_reads(const Trace &t)
{
    return std::all_of(t.begin(), t.end(), [](const trace::Access &a) { return !a.write && a.width == 16; });
}

// The setting and value registers hold different words, so each FPLL line shows its own source,
// and the derived clocks must follow the value: 21065142 / 4 = 5266285 for the 920. The high bits
// of the divider word are set to show that they are ignored.
TEST_F(ClockInfo, ReportsEveryClockAndOnlyReads)
{
    win.set(FPLL_SET_REG, 0x5F04);
    win.set(FPLL_VAL_REG, 0x2015);
    win.set(CLK_DIV_REG, 0xFE8B); // 920 /4, 940 /2, DCLK /3
    win.set(PLL_POWER_REG, 0x0080);
    win.set(DISP_CLK_REG, 0x6400);
    win.set(CLK_ENABLE_REG, 0x0011);
    ASSERT_EQ(run_info({}), clockinfo::EXIT_DONE);
    EXPECT_TRUE(only_reads(traffic)) << ::testing::PrintToString(traffic);
    EXPECT_EQ(output(), "FPLL setting:   word 0x5F04 (M 95, P 1, S 0) = 253132800 Hz\n"
                        "FPLL value:     word 0x2015 (M 32, P 5, S 1) = 21065142 Hz\n"
                        "920 core clock: 5266285 Hz (FPLL / 4, divider field 3)\n"
                        "940 core clock: 10532571 Hz (FPLL / 2, divider field 1)\n"
                        "DCLK:           7021714 Hz (FPLL / 3, divider field 2)\n"
                        "UCLK:           off (UPLL powered down)\n"
                        "ACLK:           41779200 Hz\n"
                        "Display clock:  register 0x6400, source FPLL, timing value 0x64 (timing offset 10)\n"
                        "940 clock:      on (clock enable register 0x0011)\n");
}

// Bits 15 and 14 choose the name: 1 is the FPLL and 2 the UPLL. The offset is the timing value
// minus the base of that source, so 0x84 - 0x89 = -5 and 0x46 - 0x5A = -20. With 0 or 3 there is
// no base, and the line ends without an offset.
TEST_F(ClockInfo, NamesTheDisplaySourceFromTheTopBits)
{
    struct Case {
        uint16_t value;
        const char *line;
    };
    const Case cases[] = {
        {0x8400, "Display clock:  register 0x8400, source UPLL, timing value 0x84 (timing offset -5)\n"},
        {0x4600, "Display clock:  register 0x4600, source FPLL, timing value 0x46 (timing offset -20)\n"},
        {0x0000, "Display clock:  register 0x0000, source unknown (bits 15..14 = 0), timing value 0x00\n"},
        {0xFF00, "Display clock:  register 0xFF00, source unknown (bits 15..14 = 3), timing value 0xFF\n"},
    };
    for (const Case &c : cases) {
        win.set(DISP_CLK_REG, c.value);
        ASSERT_EQ(run_info({}), clockinfo::EXIT_DONE);
        EXPECT_NE(output().find(c.line), std::string::npos) << output();
        truncate_output();
    }
}

// The preview has to match what cpuclock does with the same text, including the wrap of 4294967496
// to 200 and the limits 33 and 320. For 254 MHz, 254 * 3000000 / 7372800 rounds down to 103, M is
// 103 - 8 = 0x5F, and divider field 1 halves the resulting clock. A refused frequency is still a
// successful run.
TEST_F(ClockInfo, PreviewsWhatCpuclockWouldProgram)
{
    win.set(CLK_DIV_REG, 0x0001);
    struct Case {
        const char *mhz;
        const char *line;
    };
    const Case cases[] = {
        {"254", "cpuclock for 254 MHz would set FPLL word 0x5F04 = 253132800 Hz (920 core clock 126566400 Hz)\n"},
        {"33", "cpuclock for 33 MHz would set FPLL word 0x0504 = 31948800 Hz (920 core clock 15974400 Hz)\n"},
        {"320", "cpuclock for 320 MHz would set FPLL word 0x7A04 = 319488000 Hz (920 core clock 159744000 Hz)\n"},
        {"4294967496", "cpuclock for 200 MHz would set FPLL word 0x4904 = 199065600 Hz (920 core clock 99532800 Hz)\n"},
        {"32", "cpuclock would refuse 32 MHz: the CPU frequency must be 33 to 320 MHz\n"},
        {"321", "cpuclock would refuse 321 MHz: the CPU frequency must be 33 to 320 MHz\n"},
        {"fast", "cpuclock would refuse 0 MHz: the CPU frequency must be 33 to 320 MHz\n"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(run_info({c.mhz}), clockinfo::EXIT_DONE);
        // Although the text speaks of setting a word, the run must not write to any register.
        EXPECT_TRUE(only_reads(traffic));
        const std::string text = output();
        // The preview is the last line of the report, so the last match of the program name and a
        // space marks its start. If the line were absent, substr would throw and the test would
        // fail.
        EXPECT_EQ(text.substr(text.rfind("cpuclock ")), c.line);
        truncate_output();
    }
}

// mode() is tested on the arguments alone, without a window. A leading minus does not by itself
// make an option: -5 is taken as a number and leads to a report, while an unknown option or a
// second number is a usage error.
TEST(ClockInfoUsage, HelpAndWrongUsageAreToldApart)
{
    struct Case {
        std::vector<const char *> args;
        clockinfo::Mode mode;
    };
    const Case cases[] = {
        {{"clockinfo"}, clockinfo::Mode::REPORT},
        {{"clockinfo", "254"}, clockinfo::Mode::REPORT},
        {{"clockinfo", "-5"}, clockinfo::Mode::REPORT},
        {{"clockinfo", "--help"}, clockinfo::Mode::HELP},
        {{"clockinfo", "-h"}, clockinfo::Mode::HELP},
        {{"clockinfo", "--verbose"}, clockinfo::Mode::USAGE_ERROR},
        {{"clockinfo", "200", "300"}, clockinfo::Mode::USAGE_ERROR},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(clockinfo::mode(static_cast<int>(c.args.size()), c.args.data()), c.mode)
            << ::testing::PrintToString(c.args);
    }
}

} // namespace
