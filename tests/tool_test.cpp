// The tool's argument reading and its decisions, in-process against a
// traced window: the order of its register accesses, and that a refused
// command line neither prints nor touches a register.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "cpuclock.hpp"
#include "trace.hpp"

using namespace cpuctrl;
using trace::R;
using trace::Trace;
using trace::W;

namespace {

// The table runs read_number without a register window. White space is skipped, one sign may
// follow but must touch the digits, reading stops at the first other character, and text without
// digits gives 0. Values wrap modulo 2^32 into int32_t: 4294967301 - 4294967296 = 5, and
// 2147483648 becomes INT32_MIN.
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

// Each test gets a fresh window and an in-memory output file. PLL power 0x0100 leaves the UPLL on
// and the APLL off; a test that needs another state sets its registers before calling run().
class Tool : public ::testing::Test {
protected:
    Tool() : out_(memfd_create("cpuclock-out", MFD_CLOEXEC))
    {
        win.set(FPLL_VAL_REG, 0x4904);
        win.set(UPLL_VAL_REG, 0x4F02);
        win.set(APLL_VAL_REG, 0x3C06);
        win.set(PLL_POWER_REG, 0x0100);
    }
    ~Tool() override { close(out_); }

    // Runs the tool with `args` after the program name.
    int run(std::vector<const char *> args)
    {
        args.insert(args.begin(), "cpuclock");
        int status = -1;
        // The program name is already in args, so size() is the argc that main would pass. The
        // whole call sits inside record(), so a stray access anywhere in it shows up in traffic.
        traffic = win.record([&] { status = cpuclock::run(static_cast<int>(args.size()), args.data(), out_); });
        return status;
    }

    std::string output() const
    {
        std::string text(4096, '\0');
        // pread takes its own offset, so the position at which the tool writes next does not move.
        // A failed read gives an empty string.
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
    // The offset must lie in -20..36 for source 0 and in -5..10 for any other number, which is why
    // -1 with 11 is refused. The CPU frequency must be 33 to 320. The last two rows are checked
    // after wrapping: 4294967333 becomes 37 and 4294967617 becomes 321.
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
    // The output file is shared by all the runs above, so one check at the end covers every row.
    EXPECT_EQ(output(), "");
}

// Offset 10 gives the display word (0x5A + 10) << 8 = 0x6400, and 200 MHz gives the FPLL word
// 0x4904. ACLK costs a single read, because its power bit says off and its value register is then
// skipped.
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

// Divider field 1 halves the FPLL clock, 199065600 / 2 = 99532800. With PLL power 0 both PLLs are
// on, so the APLL value is read as well and ACLK is no longer 0.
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

} // namespace
