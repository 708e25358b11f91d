// The real cpuclock binary as a process, under an emulator that maps a
// simulated chip image in place of /dev/mem: its output byte for byte, its
// exit status and the window's contents afterwards.
#include <algorithm>
#include <csignal>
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
#include <unistd.h>

#include "image.hpp"

using namespace cpuctrl;
namespace fs = std::filesystem;

extern char **environ;

namespace {

// The emulator and the binaries under test: the host build's by default;
// the environment names others (the device build under an ARMv4T core).
std::string from_env(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}
const std::string EMULATOR = from_env("CPUCTRL_EMULATOR", QEMU);
const std::string CPUCLOCK_BIN = from_env("CPUCTRL_CPUCLOCK", CPUCLOCK);
const std::string CLOCK_SNAPSHOT_BIN = from_env("CPUCTRL_CLOCK_SNAPSHOT", CLOCK_SNAPSHOT);
const std::string SET_CPU_CLOCK_BIN = from_env("CPUCTRL_SET_CPU_CLOCK", SET_CPU_CLOCK);
const std::string CLOCKINFO_BIN = from_env("CPUCTRL_CLOCKINFO", CLOCKINFO);
// Built for the host only.
const std::string INIT_TWICE_BIN = from_env("CPUCTRL_INIT_TWICE", INIT_TWICE);
// A device build maps whatever /dev/mem is: the host build's checks of the
// stand-in file do not apply to it.
const bool DEVICE_BUILD = std::getenv("CPUCTRL_DEVICE_BUILD") != nullptr;

// What the program gets as its standard output and standard error.
enum class Output {
    FILES,       // a file each, read back afterwards
    NO_STDOUT,   // descriptor 1 closed
    NO_STDERR,   // descriptor 2 closed
    BROKEN_PIPE, // descriptor 1 a pipe whose reader has already gone
};

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class OnSimulatedChip : public ::testing::Test {
protected:
    OnSimulatedChip()
    {
        std::string dir = (fs::temp_directory_path() / "cpuclock-e2e-XXXXXX").string();
        root_ = mkdtemp(dir.data());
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
                const std::string &program = CPUCLOCK_BIN, Output output = Output::FILES)
    {
        struct stat st {};
        if (lstat(mem().c_str(), &st) != 0) {
            ADD_FAILURE() << "no simulated chip at " << mem();
            return {};
        }
        std::vector<std::string> argv;
        std::istringstream emulator(EMULATOR);
        for (std::string word; emulator >> word;) {
            argv.push_back(word);
        }
        argv.insert(argv.end(), emulator_opts.begin(), emulator_opts.end());
        argv.insert(argv.end(), {"-L", root_.string(), program});
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char *> c_argv;
        for (std::string &a : argv) {
            c_argv.push_back(a.data());
        }
        c_argv.push_back(nullptr);

        const fs::path out = root_ / "stdout";
        const fs::path err = root_ / "stderr";
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int pipe_fds[2] = {-1, -1};
        switch (output) {
        case Output::FILES: break;
        case Output::NO_STDOUT: posix_spawn_file_actions_addclose(&files, 1); break;
        case Output::NO_STDERR: posix_spawn_file_actions_addclose(&files, 2); break;
        case Output::BROKEN_PIPE:
            // The reader is gone before the program starts: every write to
            // standard output raises SIGPIPE and fails with EPIPE.
            if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
                ADD_FAILURE() << "cannot make a pipe";
                return {};
            }
            close(pipe_fds[0]);
            posix_spawn_file_actions_adddup2(&files, pipe_fds[1], 1);
            break;
        }
        // SIGPIPE as a user's shell leaves it, whatever this test runner does.
        posix_spawnattr_t attrs;
        posix_spawnattr_init(&attrs);
        sigset_t default_signals;
        sigemptyset(&default_signals);
        sigaddset(&default_signals, SIGPIPE);
        posix_spawnattr_setsigdefault(&attrs, &default_signals);
        posix_spawnattr_setflags(&attrs, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, c_argv[0], &files, &attrs, c_argv.data(), environ);
        posix_spawnattr_destroy(&attrs);
        posix_spawn_file_actions_destroy(&files);
        if (pipe_fds[1] >= 0) {
            close(pipe_fds[1]);
        }
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << c_argv[0];
            return {};
        }
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        Outcome result;
        result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        result.out = slurp(out);
        result.err = slurp(err);
        return result;
    }

private:
    fs::path root_;
};

// The system calls in qemu's -strace output (standard error, one call a
// line: "PID CALL = RESULT"), each split into the call and its result.
struct Call {
    std::string call;
    std::string result;
};

std::vector<Call> system_calls(const std::string &trace)
{
    std::vector<Call> calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t pid_end = line.find(' ');
        const std::size_t result_at = line.rfind(" = ");
        if (pid_end == std::string::npos || result_at == std::string::npos || result_at < pid_end) {
            continue;
        }
        calls.push_back({line.substr(pid_end + 1, result_at - pid_end - 1), line.substr(result_at + 3)});
    }
    return calls;
}

bool starts_with(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// A block device that maps nothing: loop0 with no file attached.
constexpr const char *UNATTACHED_LOOP = "/dev/loop0";
bool unattached_loop_device()
{
    struct stat st {};
    const int fd = open(UNATTACHED_LOOP, O_RDWR);
    const bool usable =
        fd >= 0 && fstat(fd, &st) == 0 && S_ISBLK(st.st_mode) && !fs::exists("/sys/block/loop0/loop/backing_file");
    if (fd >= 0) {
        close(fd);
    }
    return usable;
}

// The descriptors of /dev/mem that the program opened and did not close.
std::vector<std::string> mem_left_open(const std::vector<Call> &calls)
{
    std::vector<std::string> open;
    for (const Call &c : calls) {
        if ((starts_with(c.call, "open(") || starts_with(c.call, "openat(")) &&
            c.call.find("\"/dev/mem\"") != std::string::npos && !starts_with(c.result, "-")) {
            open.push_back(c.result);
        } else if (starts_with(c.call, "close(") && c.result == "0") {
            const std::string fd = c.call.substr(6, c.call.size() - 7);
            open.erase(std::remove(open.begin(), open.end(), fd), open.end());
        }
    }
    return open;
}

// The window after a run equals the one before but for `changes`.
using Changes = std::vector<std::pair<RegOffset, uint16_t>>;

void expect_window(const sim::Window &before, const sim::Window &after, const Changes &changes)
{
    sim::Window expected = before;
    for (const auto &[off, value] : changes) {
        expected[off / 2] = value;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(after[i], expected[i]) << "at offset 0x" << std::hex << i * 2 << " ("
                                         << sim::reg_name(static_cast<RegOffset>(i * 2)) << ")";
    }
}

TEST_F(OnSimulatedChip, ThreeArgumentFormWorkedExample)
{
    sim::Image chip = image();
    chip.write(CLK_DIV_REG, 0x0000);
    chip.write(PLL_POWER_REG, 0x0100);
    chip.write(UPLL_VAL_REG, 0x4F02);
    chip.write(FPLL_SET_REG, 0x2004);
    chip.write(FPLL_VAL_REG, 0x4904); // already follows the new setting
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
        sim::Image chip = image();
        chip.write(DISP_CLK_REG, 0x00FF);
        chip.write(FPLL_SET_REG, 0x1111);
        const sim::Window before = chip.window();
        const Outcome r = run(c.args);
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
    image().write(PLL_POWER_REG, 0x0180);
    const Outcome r = run({"0", "0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("UCLK-Freq. = 0Hz\r\nACLK-Freq. = 0Hz\r\n"), std::string::npos) << r.out;
}

TEST_F(OnSimulatedChip, EachReportLineIsOneWrite)
{
    image();
    const Outcome r = run({"0", "10", "200"}, {"-strace"});
    EXPECT_EQ(r.status, 0);
    // qemu's system-call trace goes to stderr, one call a line.
    std::istringstream calls(r.err);
    std::vector<std::string> writes;
    for (std::string line; std::getline(calls, line);) {
        if (line.find(" write(1,") != std::string::npos) {
            writes.push_back(line);
        }
    }
    EXPECT_EQ(writes.size(), 7U) << r.err;
}

TEST_F(OnSimulatedChip, TheWindowIsMappedSharedAtThreeGibibytesAndTheDeviceClosed)
{
    image();
    const Outcome r = run({"0", "10"}, {"-strace"});
    ASSERT_EQ(r.status, 0);
    // The calls from the open of /dev/mem on, without the host build's look
    // at what the descriptor is.
    std::vector<Call> calls;
    for (const Call &c : system_calls(r.err)) {
        const bool stat =
            starts_with(c.call, "newfstatat(") || starts_with(c.call, "fstat") || starts_with(c.call, "statx(");
        if (!stat && (!calls.empty() || c.call.find("\"/dev/mem\"") != std::string::npos)) {
            calls.push_back(c);
        }
    }
    ASSERT_GE(calls.size(), 3U) << r.err;
    // Read/write and no other flag but the C library's large-file one.
    const std::string opens[] = {"open(\"/dev/mem\",O_RDWR)", "open(\"/dev/mem\",O_RDWR|O_LARGEFILE)",
                                 "openat(-100,\"/dev/mem\",O_RDWR)", "openat(-100,\"/dev/mem\",O_RDWR|O_LARGEFILE)"};
    EXPECT_NE(std::find(std::begin(opens), std::end(opens), calls[0].call), std::end(opens)) << calls[0].call;
    const std::string &fd = calls[0].result;
    // 64 KiB, shared, at 0xC0000000: a byte offset for mmap, in 4 KiB pages
    // for mmap2.
    const std::string window = "NULL,65536,PROT_READ|PROT_WRITE,MAP_SHARED," + fd;
    EXPECT_TRUE(calls[1].call == "mmap(" + window + ",0xc0000000)" || calls[1].call == "mmap2(" + window + ",0xc0000)")
        << calls[1].call;
    EXPECT_EQ(calls[1].result.rfind("0x", 0), 0U) << calls[1].result;
    EXPECT_EQ(calls[2].call, "close(" + fd + ")");
    EXPECT_EQ(calls[2].result, "0");
}

// A closed standard output or error is the lowest free descriptor: the open
// of /dev/mem takes it, and what the program then writes there must not
// land in physical memory (the image file's first bytes).
TEST_F(OnSimulatedChip, AClosedOutputIsNeverWrittenIntoTheRegisterFile)
{
    struct Case {
        const char *what;
        std::string program;
        std::vector<std::string> args;
        Output output;
        int status;
        const Changes *window; // what the window must show afterwards, or null
    };
    const Changes lcd_from_upll{{DISP_CLK_REG, 0x8400}};
    const Changes nothing{};
    const Case cases[] = {
        {"cpuclock, stdout closed", CPUCLOCK_BIN, {"1", "-5"}, Output::NO_STDOUT, 0, &lcd_from_upll},
        {"clockinfo, stdout closed", CLOCKINFO_BIN, {"200"}, Output::NO_STDOUT, 0, &nothing},
        {"the example with a stuck UPLL, stderr closed", CLOCK_SNAPSHOT_BIN, {}, Output::NO_STDERR, 1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(mem());
        sim::Image chip = image();
        chip.write(PLL_STATUS_REG, 0x0002); // a UPLL change that never completes
        const sim::Window before = chip.window();
        const Outcome r = run(c.args, {}, c.program, c.output);
        EXPECT_EQ(r.status, c.status);
        std::ifstream file(mem(), std::ios::binary);
        std::vector<char> head(65536);
        file.read(head.data(), static_cast<std::streamsize>(head.size()));
        EXPECT_TRUE(std::all_of(head.begin(), head.end(), [](char b) { return b == 0; }))
            << "written at the start of /dev/mem: " << std::string(head.data(), 64);
        if (c.window != nullptr) {
            expect_window(before, chip.window(), *c.window);
        }
    }
}

TEST_F(OnSimulatedChip, AReaderThatHasGoneChangesNeitherTheRegistersNorTheStatus)
{
    sim::Image chip = image();
    chip.write(FPLL_SET_REG, 0x2004);
    const sim::Window before = chip.window();
    const Outcome r = run({"0", "10", "200"}, {}, CPUCLOCK_BIN, Output::BROKEN_PIPE);
    EXPECT_EQ(r.status, 0);
    expect_window(before, chip.window(), {{DISP_CLK_REG, 0x6400}, {FPLL_SET_REG, 0x4904}});
    EXPECT_EQ(run({"200"}, {}, CLOCKINFO_BIN, Output::BROKEN_PIPE).status, 0);
}

TEST_F(OnSimulatedChip, AWindowThatCannotBeMappedIsReportedAndNothingIsTouched)
{
    struct Case {
        const char *what;
        void (*make)(const fs::path &);
        std::vector<std::string> args;
        const char *reason;
    };
    const Case cases[] = {
        {"a directory", [](const fs::path &p) { fs::create_directory(p); }, {"0", "10", "200"}, "Is a directory"},
        {"a FIFO", [](const fs::path &p) { mkfifo(p.c_str(), 0644); }, {"0", "10"}, "No such device"},
        {"a FIFO, no arguments", [](const fs::path &p) { mkfifo(p.c_str(), 0644); }, {}, "No such device"},
        {"a character device",
         [](const fs::path &p) { fs::create_symlink("/dev/zero", p); },
         {"0", "10"},
         "Operation not permitted"},
        // A block device: a loop device with nothing attached, so that no
        // build could write to anything through it.
        {"a block device",
         [](const fs::path &p) { fs::create_symlink(UNATTACHED_LOOP, p); },
         {"0", "10"},
         "Operation not permitted"},
        {"a file too small for the window",
         [](const fs::path &p) { std::ofstream(p) << "x"; },
         {"0", "10"},
         "No such device or address"},
        {"a file that ends inside the window",
         [](const fs::path &p) {
             std::ofstream(p).close();
             fs::resize_file(p, WINDOW_PHYS_BASE + WINDOW_SIZE / 2);
         },
         {"0", "10"},
         "No such device or address"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.what == std::string("a block device") && !unattached_loop_device()) {
            continue; // no loop device here that is free
        }
        if (DEVICE_BUILD && (c.reason == std::string("No such device or address") ||
                             c.reason == std::string("Operation not permitted"))) {
            continue; // only builds for other machines check the stand-in file
        }
        fs::remove_all(mem());
        c.make(mem());
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("cpuclock: cannot map the clock registers from /dev/mem: ") + c.reason + "\n");
        // Nothing of /dev/mem is left open, as the system calls show.
        const Outcome traced = run(c.args, {"-strace"});
        EXPECT_EQ(traced.status, 2);
        EXPECT_EQ(mem_left_open(system_calls(traced.err)), std::vector<std::string>{}) << traced.err;
    }
}

TEST_F(OnSimulatedChip, ASecondInitKeepsTheWindowAndMapsNothingNew)
{
    if (DEVICE_BUILD && std::getenv("CPUCTRL_INIT_TWICE") == nullptr) {
        GTEST_SKIP() << "no device build of the program";
    }
    image();
    const Outcome mapped = run({}, {"-strace"}, INIT_TWICE_BIN);
    EXPECT_EQ(mapped.status, 0);
    EXPECT_EQ(mapped.out, "kept\n");
    const std::vector<Call> calls = system_calls(mapped.err);
    const auto count = [&](const char *name) {
        return std::count_if(calls.begin(), calls.end(), [&](const Call &c) {
            return starts_with(c.call, name) && c.call.find(",65536,") != std::string::npos;
        });
    };
    EXPECT_EQ(count("mmap"), 1) << mapped.err; // mmap or mmap2 of the window
    EXPECT_EQ(mem_left_open(calls), std::vector<std::string>{});

    // After a failure, a call tries again (opens /dev/mem again), and fails
    // the same way.
    fs::remove_all(mem());
    mkfifo(mem().c_str(), 0644);
    const Outcome failed = run({}, {"-strace"}, INIT_TWICE_BIN);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "null after both calls\n");
    const std::vector<Call> tried = system_calls(failed.err);
    EXPECT_EQ(std::count_if(tried.begin(), tried.end(),
                            [](const Call &c) {
                                return starts_with(c.call, "open") && c.call.find("/dev/mem") != std::string::npos;
                            }),
              2)
        << failed.err;
    EXPECT_EQ(mem_left_open(tried), std::vector<std::string>{});
}

TEST_F(OnSimulatedChip, SnapshotExampleRestoresWhatItChanged)
{
    sim::Image chip = image();
    chip.write(FPLL_SET_REG, 0x2004);
    chip.write(FPLL_VAL_REG, 0x4904);
    chip.write(CLK_DIV_REG, 0x0040);
    chip.write(CLK_ENABLE_REG, 0x0FFF);
    chip.write(INT_ENABLE_940_REG, 0x00F0);
    chip.write(CTRL_940_REG, 0x0000);
    const sim::Window before = chip.window();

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
    const Outcome stuck = run({}, {}, CLOCK_SNAPSHOT_BIN);
    EXPECT_EQ(stuck.status, 1);
    EXPECT_EQ(stuck.err, "clock_snapshot: the UPLL did not settle after the restore\n");
}

// The example that the README and cpuctrl(3) show.
TEST_F(OnSimulatedChip, TheDocumentedExampleReportsTheFieldsOfTheClockItRead)
{
    sim::Image chip = image(); // power-on values
    const sim::Window before = chip.window();
    const Outcome r = run({}, {}, SET_CPU_CLOCK_BIN);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "920 at 199065600 Hz (M73 P1 S0)\n");
    // The FPLL setting was 0x4904 already; the 940 divider field becomes 1.
    expect_window(before, chip.window(),
                  {{FPLL_SET_REG, 0x4904}, {CLK_DIV_REG, static_cast<uint16_t>(before[CLK_DIV_REG / 2] | 0x0008)}});
}

TEST_F(OnSimulatedChip, ClockinfoReportsAndPreviewsWithoutChangingAByte)
{
    sim::Image chip = image(); // power-on values
    const sim::Window before = chip.window();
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
    mkfifo(mem().c_str(), 0644);
    const Outcome help = run({"--help"}, {}, CLOCKINFO_BIN);
    EXPECT_EQ(help.status, 0);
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
