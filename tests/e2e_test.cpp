// The real cpuclock binary as a process, under an emulator that maps a
// simulated chip image in place of /dev/mem: its output byte for byte, its
// exit status and the window's contents afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "image.hpp"

using namespace cpuctrl;
namespace fs = std::filesystem;

// POSIX leaves this declaration to the program; run() passes it on so that the child inherits the
// environment.
extern char **environ;

namespace {

// The emulator and the binaries under test: the host build's by default;
// the environment names others (the device build under an ARMv4T core).
std::string from_env(const char *name, const char *fallback)
{
    // A variable set to nothing counts as unset and gives the fallback.
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}
// May hold several words, the emulator and its own options: run() splits it at white space. The
// program paths below are passed whole, as one argument.
const std::string EMULATOR = from_env("CPUCTRL_EMULATOR", QEMU);
const std::string CPUCLOCK_BIN = from_env("CPUCTRL_CPUCLOCK", CPUCLOCK);
const std::string CLOCK_SNAPSHOT_BIN = from_env("CPUCTRL_CLOCK_SNAPSHOT", CLOCK_SNAPSHOT);
const std::string CLOCKINFO_BIN = from_env("CPUCTRL_CLOCKINFO", CLOCKINFO);
// A device build maps whatever /dev/mem is: the host build's checks of the
// stand-in file do not apply to it.
const bool DEVICE_BUILD = std::getenv("CPUCTRL_DEVICE_BUILD") != nullptr;

// What run() returns. The status stays -1 when nothing was started, which no exit status or signal
// can produce, so a later check of the status fails too.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Binary mode keeps the "\r\n" line ends that the tests compare. A file that cannot be opened
// reads as an empty string.
std::string slurp(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// googletest builds a new fixture for each test, so tests share no chip. Within one test the runs
// do share it: what one run writes to dev/mem is there for the next.
class OnSimulatedChip : public ::testing::Test {
protected:
    OnSimulatedChip()
    {
        // mkdtemp() replaces the X's in place, so it needs a writable string, not a literal.
        std::string dir = (fs::temp_directory_path() / "cpuclock-e2e-XXXXXX").string();
        root_ = mkdtemp(dir.data());
        // Only the directory is made. Each test decides what stands at dev/mem: an image, a FIFO,
        // a directory or a short file.
        fs::create_directory(root_ / "dev");
    }
    ~OnSimulatedChip() override { fs::remove_all(root_); }

    fs::path mem() const { return root_ / "dev" / "mem"; }

    // The simulated chip, created with its power-on values on first use.
    sim::Image image() const { return sim::Image::open(mem(), true); }

    // Runs `program` with `args` under the emulator. Refuses to run unless
    // something stands at ROOT/dev/mem, so that the emulator never falls
    // back to the real device.
    Outcome run(const std::vector<std::string> &args, std::vector<std::string> emulator_opts = {},
                const std::string &program = CPUCLOCK_BIN)
    {
        struct stat st {};
        // lstat() looks at the name without opening it, so a FIFO with no peer passes without
        // blocking.
        if (lstat(mem().c_str(), &st) != 0) {
            ADD_FAILURE() << "no simulated chip at " << mem();
            return {};
        }
        std::vector<std::string> argv;
        // For example, "emu -cpu x" becomes three arguments.
        std::istringstream emulator(EMULATOR);
        for (std::string word; emulator >> word;) {
            argv.push_back(word);
        }
        // Options must come before the program's path, since the emulator hands everything after
        // it to the program. With -L, the emulator looks up the program's absolute paths under
        // root_ first, which is how /dev/mem becomes root_/dev/mem.
        argv.insert(argv.end(), emulator_opts.begin(), emulator_opts.end());
        argv.insert(argv.end(), {"-L", root_.string(), program});
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char *> c_argv;
        // These pointers lead into argv's strings, so argv must not change from here until the
        // process has been started.
        for (std::string &a : argv) {
            c_argv.push_back(a.data());
        }
        c_argv.push_back(nullptr);

        // Files rather than pipes: the child can write any amount while the parent only waits,
        // where a full pipe would block both. O_TRUNC clears what an earlier run in the same test
        // left.
        const fs::path out = root_ / "stdout";
        const fs::path err = root_ / "stderr";
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        // posix_spawn() does not search PATH, so the emulator's first word must be a path. It
        // returns an error number, not -1.
        const int spawned = posix_spawn(&pid, c_argv[0], &files, nullptr, c_argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << c_argv[0];
            return {};
        }
        int wstatus = 0;
        // The output is read only after the child has ended, when it is complete.
        waitpid(pid, &wstatus, 0);
        Outcome result;
        // As a shell reports it: a program ended by SIGABRT (6) gives 134, which cannot be taken
        // for the statuses 0, 1 and 2 expected below.
        result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        result.out = slurp(out);
        result.err = slurp(err);
        return result;
    }

private:
    fs::path root_;
};

// The window after a run equals the one before but for `changes`.
void expect_window(const sim::Window &before, const sim::Window &after,
                   std::initializer_list<std::pair<RegOffset, uint16_t>> changes)
{
    // Offsets count bytes and the window holds 16-bit words, so offset 0x10 is element 8. Every
    // word is compared, so a stray write to a register outside `changes` fails the test as well.
    sim::Window expected = before;
    for (const auto &[off, value] : changes) {
        expected[off / 2] = value;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(after[i], expected[i]) << "at offset 0x" << std::hex << i * 2 << " ("
                                         << sim::reg_name(static_cast<RegOffset>(i * 2)) << ")";
    }
}

// The PLL frequencies expected in these tests fit (M + 8) * 7372800 / ((P + 2) * 2^S). For 200 MHz
// with P 1 and S 0, M comes to about 73.4 and is kept as 73 (0x49), hence word 0x4904 and 81 *
// 7372800 / 3 = 199065600 Hz.
TEST_F(OnSimulatedChip, ThreeArgumentFormWorkedExample)
{
    sim::Image chip = image();
    chip.write(CLK_DIV_REG, 0x0000);
    chip.write(PLL_POWER_REG, 0x0100);
    chip.write(UPLL_VAL_REG, 0x4F02);
    chip.write(FPLL_SET_REG, 0x2004);
    chip.write(FPLL_VAL_REG, 0x4904); // already follows the new setting
    // The low byte is preset so that the expected 0x6400 also shows it being cleared. The high
    // byte is 0x5A plus the offset: 90 + 10 = 100 = 0x64.
    chip.write(DISP_CLK_REG, 0x00FF);
    const sim::Window before = chip.window();

    const Outcome r = run({"0", "10", "200"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "set Timing-Prescaler = 10\r\n"
                     "...set to FPLL-Clockgen...\r\n"
                     "set LCD-Timing = 0x6400\r\n"
                     "set CPU-Frequency = 200MHz\r\n"
                     "Sys.-Freq. = 199065600Hz M73 P1 S0\r\n"
                     "UCLK-Freq. = 80179200Hz\r\n"
                     "ACLK-Freq. = 0Hz\r\n");
    expect_window(before, chip.window(), {{DISP_CLK_REG, 0x6400}, {FPLL_SET_REG, 0x4904}});
}

// The setting word (M 122) and the value word (M 73) differ on purpose: the report must show M73,
// from the value register. The divider word 0x0001 halves 199065600 to 99532800. With UPLL the
// timing base is 0x89, so offset -5 gives 0x84. Without a third argument the FPLL setting must
// stay as it was.
TEST_F(OnSimulatedChip, TwoArgumentFormWorkedExample)
{
    sim::Image chip = image();
    chip.write(FPLL_SET_REG, 0x7A04);
    chip.write(FPLL_VAL_REG, 0x4904);
    chip.write(CLK_DIV_REG, 0x0001);
    chip.write(PLL_POWER_REG, 0x0000);
    chip.write(UPLL_VAL_REG, 0x4F02);
    chip.write(APLL_VAL_REG, 0x3C06);
    const sim::Window before = chip.window();

    const Outcome r = run({"1", "-5"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "set Timing-Prescaler = -5\r\n"
                     "...set to UPLL-Clockgen...\r\n"
                     "set LCD-Timing = 0x8400\r\n"
                     "Sys.-Freq. = 99532800Hz M73 P1 S0\r\n"
                     "UCLK-Freq. = 80179200Hz\r\n"
                     "ACLK-Freq. = 41779200Hz\r\n");
    expect_window(before, chip.window(), {{DISP_CLK_REG, 0x8400}});
}

// With a first argument of 0 the offset runs from -20 to 36, otherwise from -5 to 10; the
// frequency runs from 33 to 320. One bad argument refuses the whole call: offset 40 with a valid
// 200 writes nothing.
TEST_F(OnSimulatedChip, RangesAndArgumentReading)
{
    struct Case {
        std::vector<std::string> args;
        const char *offset_shown; // line 1 after "= ", or null when refused
        const char *pll;          // "FPLL" or "UPLL"
        uint16_t disp;
        const char *mhz_shown; // line 4 after "= ", or null
        uint16_t fpll_word;
    };
    // Numbers are read up to the first character that does not fit, and text without a leading
    // number counts as 0. So "abc" is accepted as a first argument but refused as a frequency, 0
    // being below 33. Large values wrap at 32 bits: 4294967301 is 2^32 + 5 and reads as 5.
    const Case cases[] = {
        // bounds
        {{"0", "36"}, "36", "FPLL", 0x7E00, nullptr, 0},
        {{"0", "-20"}, "-20", "FPLL", 0x4600, nullptr, 0},
        {{"1", "10"}, "10", "UPLL", 0x9300, nullptr, 0},
        {{"-1", "-5"}, "-5", "UPLL", 0x8400, nullptr, 0},
        {{"7", "0"}, "0", "UPLL", 0x8900, nullptr, 0},
        {{"0", "0", "33"}, "0", "FPLL", 0x5A00, "33", 0x0504},
        {{"0", "0", "320"}, "0", "FPLL", 0x5A00, "320", 0x7A04},
        {{"0", "37"}, nullptr, nullptr, 0, nullptr, 0},
        {{"0", "-21"}, nullptr, nullptr, 0, nullptr, 0},
        {{"1", "11"}, nullptr, nullptr, 0, nullptr, 0},
        {{"-1", "-6"}, nullptr, nullptr, 0, nullptr, 0},
        {{"7", "11"}, nullptr, nullptr, 0, nullptr, 0},
        {{"0", "0", "32"}, nullptr, nullptr, 0, nullptr, 0},
        {{"0", "0", "321"}, nullptr, nullptr, 0, nullptr, 0},
        {{"0", "40", "200"}, nullptr, nullptr, 0, nullptr, 0},
        // argument counts
        {{}, nullptr, nullptr, 0, nullptr, 0},
        {{"0"}, nullptr, nullptr, 0, nullptr, 0},
        {{"0", "10", "200", "0"}, nullptr, nullptr, 0, nullptr, 0},
        // reading the numbers
        {{"abc", "10"}, "10", "FPLL", 0x6400, nullptr, 0},
        {{"0x10", "10"}, "10", "FPLL", 0x6400, nullptr, 0},
        {{"", "10"}, "10", "FPLL", 0x6400, nullptr, 0},
        {{"-0", "+07"}, "7", "FPLL", 0x6100, nullptr, 0},
        {{"0", "36.9"}, "36", "FPLL", 0x7E00, nullptr, 0},
        {{" \t1", "\n-5"}, "-5", "UPLL", 0x8400, nullptr, 0},
        {{"1", "- 5"}, "0", "UPLL", 0x8900, nullptr, 0},
        {{"1", "4294967301"}, "5", "UPLL", 0x8E00, nullptr, 0},
        {{"0", "0", "4294967496"}, "0", "FPLL", 0x5A00, "200", 0x4904},
        {{"0", "0", "202MHz"}, "0", "FPLL", 0x5A00, "202", 0x4A04},
        {{"0", "0", "abc"}, nullptr, nullptr, 0, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // This opens the same image in each round, so the two registers a run may write are preset
        // again. 0x1111 equals none of the expected words, so an unwanted write to the FPLL
        // setting shows.
        sim::Image chip = image();
        chip.write(DISP_CLK_REG, 0x00FF);
        chip.write(FPLL_SET_REG, 0x1111);
        const sim::Window before = chip.window();
        const Outcome r = run(c.args);
        // A refusal is silent: only the exit status tells of it.
        if (c.offset_shown == nullptr) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "");
            expect_window(before, chip.window(), {});
            continue;
        }
        EXPECT_EQ(r.status, 0);
        char head[160];
        std::snprintf(head, sizeof head,
                      "set Timing-Prescaler = %s\r\n...set to %s-Clockgen...\r\nset LCD-Timing = 0x%04X\r\n",
                      c.offset_shown, c.pll, c.disp);
        std::string expected = head;
        if (c.mhz_shown != nullptr) {
            expected += std::string("set CPU-Frequency = ") + c.mhz_shown + "MHz\r\n";
        }
        // Only the lines that depend on the arguments are compared; the worked examples above
        // cover the frequency lines after them.
        EXPECT_EQ(r.out.substr(0, expected.size()), expected);
        if (c.mhz_shown != nullptr) {
            expect_window(before, chip.window(), {{DISP_CLK_REG, c.disp}, {FPLL_SET_REG, c.fpll_word}});
        } else {
            expect_window(before, chip.window(), {{DISP_CLK_REG, c.disp}});
        }
    }
}

TEST_F(OnSimulatedChip, PoweredOffPllsShowAsZeroHz)
{
    // 0x0100 alone turns ACLK off in the first worked example; the added 0x0080 does the same for
    // UCLK.
    image().write(PLL_POWER_REG, 0x0180);
    const Outcome r = run({"0", "0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("UCLK-Freq. = 0Hz\r\nACLK-Freq. = 0Hz\r\n"), std::string::npos) << r.out;
}

TEST_F(OnSimulatedChip, EachReportLineIsOneWrite)
{
    // Called only to create the file, without which run() refuses to start.
    image();
    const Outcome r = run({"0", "10", "200"}, {"-strace"});
    EXPECT_EQ(r.status, 0);
    // qemu's system-call trace goes to stderr, one call a line.
    std::istringstream calls(r.err);
    std::vector<std::string> writes;
    for (std::string line; std::getline(calls, line);) {
        // The comma keeps descriptors such as 10 from matching.
        if (line.find(" write(1,") != std::string::npos) {
            writes.push_back(line);
        }
    }
    // The three-argument form prints four "set" lines and three frequency lines.
    EXPECT_EQ(writes.size(), 7U) << r.err;
}

TEST_F(OnSimulatedChip, AWindowThatCannotBeMappedIsReportedAndNothingIsTouched)
{
    struct Case {
        const char *what;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*make)(const fs::path &);
        std::vector<std::string> args;
        const char *reason;
    };
    // The reasons are the system's error texts. The FIFO case without arguments expects status 2,
    // not 1, which shows that cpuclock maps the window before it checks its arguments.
    const Case cases[] = {
        {"a directory", [](const fs::path &p) { fs::create_directory(p); }, {"0", "10", "200"}, "Is a directory"},
        {"a FIFO", [](const fs::path &p) { mkfifo(p.c_str(), 0644); }, {"0", "10"}, "No such device"},
        {"a FIFO, no arguments", [](const fs::path &p) { mkfifo(p.c_str(), 0644); }, {}, "No such device"},
        {"a file too small for the window",
         [](const fs::path &p) { std::ofstream(p) << "x"; },
         {"0", "10"},
         "No such device or address"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (DEVICE_BUILD && c.reason == std::string("No such device or address")) {
            continue; // only host builds check a stand-in file's size
        }
        // Clears the previous case's object, including a directory, since mkfifo() fails on a name
        // that exists.
        fs::remove_all(mem());
        c.make(mem());
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("cpuclock: cannot map the clock registers from /dev/mem: ") + c.reason + "\n");
    }
}

TEST_F(OnSimulatedChip, SnapshotExampleRestoresWhatItChanged)
{
    sim::Image chip = image();
    // Setting and value differ, so the expected 0x4904 after the run shows that the restore writes
    // the value that was in force, not the old setting word.
    chip.write(FPLL_SET_REG, 0x2004);
    chip.write(FPLL_VAL_REG, 0x4904);
    chip.write(CLK_DIV_REG, 0x0040);
    chip.write(CLK_ENABLE_REG, 0x0FFF);
    chip.write(INT_ENABLE_940_REG, 0x00F0);
    chip.write(CTRL_940_REG, 0x0000);
    const sim::Window before = chip.window();

    // The core stays at 199065600 Hz under "changed" although the setting word is 0x5D04:
    // frequencies come from the value register, which nothing in the image updates.
    const Outcome r = run({}, {}, CLOCK_SNAPSHOT_BIN);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "940 interrupt mask was 0x00F0\n"
                     "changed:\n"
                     "  FPLL setting word 0x5D04\n"
                     "  920 core 199065600 Hz (FPLL M73 P1 S0, divider 0)\n"
                     "  940 core 99532800 Hz (divider 1), clock on\n"
                     "  DCLK 99532800 Hz, UCLK 80179200 Hz, ACLK 41779200 Hz\n"
                     "restored:\n"
                     "  FPLL setting word 0x4904\n"
                     "  920 core 199065600 Hz (FPLL M73 P1 S0, divider 0)\n"
                     "  940 core 199065600 Hz (divider 0), clock on\n"
                     "  DCLK 99532800 Hz, UCLK 80179200 Hz, ACLK 41779200 Hz\n");
    // Restored whole, but the FPLL setting takes the captured value and
    // the 940's pending interrupts stay cleared.
    expect_window(before, chip.window(),
                  {{FPLL_SET_REG, 0x4904}, {INT_PENDING_940_REG, 0xFFFF}, {UPLL_SET_REG, 0x4F02}});

    chip.write(PLL_STATUS_REG, 0x0002); // a UPLL change that never completes
    // The status bit stays set throughout this run, so getting an exit status at all shows that
    // the wait for the PLL has an end.
    const Outcome stuck = run({}, {}, CLOCK_SNAPSHOT_BIN);
    EXPECT_EQ(stuck.status, 1);
    EXPECT_EQ(stuck.err, "clock_snapshot: the UPLL did not settle after the restore\n");
}

TEST_F(OnSimulatedChip, ClockinfoReportsAndPreviewsWithoutChangingAByte)
{
    sim::Image chip = image(); // power-on values
    const sim::Window before = chip.window();
    // The argument asks for a preview only: 254 MHz gives M 95 (0x5F), and 103 * 7372800 / 3 =
    // 253132800 Hz.
    const Outcome r = run({"254"}, {}, CLOCKINFO_BIN);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "FPLL setting:   word 0x4904 (M 73, P 1, S 0) = 199065600 Hz\n"
                     "FPLL value:     word 0x4904 (M 73, P 1, S 0) = 199065600 Hz\n"
                     "920 core clock: 199065600 Hz (FPLL / 1, divider field 0)\n"
                     "940 core clock: 199065600 Hz (FPLL / 1, divider field 0)\n"
                     "DCLK:           99532800 Hz (FPLL / 2, divider field 1)\n"
                     "UCLK:           80179200 Hz\n"
                     "ACLK:           41779200 Hz\n"
                     "Display clock:  register 0x5A00, source FPLL, timing value 0x5A (timing offset 0)\n"
                     "940 clock:      off (clock enable register 0x0FFE)\n"
                     "cpuclock for 254 MHz would set FPLL word 0x5F04 = 253132800 Hz (920 core clock 253132800 Hz)\n");
    expect_window(before, chip.window(), {});

    // What cpuclock then sets, clockinfo reads back.
    ASSERT_EQ(run({"1", "-5", "254"}).status, 0);
    chip.write(PLL_POWER_REG, 0x0100);
    const Outcome after = run({}, {}, CLOCKINFO_BIN);
    EXPECT_NE(after.out.find("FPLL setting:   word 0x5F04 (M 95, P 1, S 0) = 253132800 Hz\n"), std::string::npos);
    EXPECT_NE(after.out.find("ACLK:           off (APLL powered down)\n"), std::string::npos);
    EXPECT_NE(after.out.find("Display clock:  register 0x8400, source UPLL, timing value 0x84 (timing offset -5)\n"),
              std::string::npos)
        << after.out;
}

TEST_F(OnSimulatedChip, ClockinfoHelpUsageAndAFailedWindow)
{
    // A FIFO satisfies run() but cannot be mapped. Help and the usage error must therefore be
    // handled before mapping, and only the last run gets as far as failing on it.
    mkfifo(mem().c_str(), 0644);
    const Outcome help = run({"--help"}, {}, CLOCKINFO_BIN);
    EXPECT_EQ(help.status, 0);
    // rfind() with position 0 tests for a prefix. Help goes to stdout with status 0, a usage error
    // to stderr with status 1.
    EXPECT_EQ(help.out.rfind("usage: clockinfo [MHZ]\n", 0), 0U) << help.out;
    const Outcome usage = run({"1", "2"}, {}, CLOCKINFO_BIN);
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.err.rfind("usage: clockinfo [MHZ]\n", 0), 0U);
    const Outcome failed = run({}, {}, CLOCKINFO_BIN);
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "clockinfo: cannot map the clock registers from /dev/mem: No such device\n");
}

} // namespace
