// The SDK's C and C++ runtime on a kernel as old as the handheld's, one
// case per run, named by the argument:
//   stdio      formatted output, and a line read back through a stream
//   time       the clocks and a sleep, on the calls the old kernel has
//   files      write, stat, rename, read and unlink a file; set its times
//              (utime, utimes) and pass bytes through pipe2's pipe
//   pread64    a write and a read at an offset past 4 GiB
//   signal     a handler that returns, for raise and for kill
//   abort      a child that calls abort ends by SIGABRT (the program is
//              init, which no signal of its own can end)
//   exception  a C++ exception through frames with destructors
//   syscall    syscall() with a number known only at run time (the old
//              ABI's indirect call, 113)
// Each prints what it found and exits 0.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace {

volatile std::sig_atomic_t handled;
void on_signal(int number) { handled = number; }

struct Frame {
    int depth;
    ~Frame() { std::printf("unwound %d\n", depth); }
};

void descend(int depth)
{
    Frame frame{depth};
    if (depth == 3) {
        throw std::runtime_error("deep enough");
    }
    descend(depth + 1);
}

int stdio_case()
{
    std::printf("printf %d %.3f %s %lld\n", 42, 2.5, "text", 1LL << 40);
    FILE *f = std::fopen("/stdio", "w+");
    if (f == nullptr) {
        std::printf("fopen: %s\n", std::strerror(errno));
        return 1;
    }
    std::fputs("a line\n", f);
    std::rewind(f);
    char line[16] = "";
    std::printf("read back: %s", std::fgets(line, sizeof line, f));
    std::fclose(f);
    std::remove("/stdio");
    return 0;
}

int abort_case()
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        std::abort();
    }
    int status = 0;
    const pid_t ended = waitpid(child, &status, 0);
    std::printf("abort: the child %s by signal %d\n", ended == child && WIFSIGNALED(status) ? "ended" : "did not end",
                WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return 0;
}

int time_case()
{
    timeval tv{};
    timespec realtime{};
    const timespec nap{0, 1000000};
    const int got_time = gettimeofday(&tv, nullptr);
    const int got_clock = clock_gettime(CLOCK_REALTIME, &realtime);
    std::printf("gettimeofday %d, clock_gettime(CLOCK_REALTIME) %d, the same second %d\n", got_time, got_clock,
                realtime.tv_sec - tv.tv_sec <= 1);
    std::printf("time() %s, nanosleep %d\n", std::time(nullptr) >= tv.tv_sec ? "follows" : "goes back",
                nanosleep(&nap, nullptr));
    return 0;
}

int files_case()
{
    const int fd = open("/written", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, "twelve bytes", 12) != 12 || close(fd) != 0) {
        std::printf("write: %s\n", std::strerror(errno));
        return 1;
    }
    // utime, then utimes: the newer calls that they take fall back to the
    // old kernel's utime.
    const utimbuf when = {1000000000, 1000000000};
    const int set_time = utime("/written", &when);
    const struct timeval later[2] = {{1000000002, 0}, {1000000002, 0}};
    const int set_times = utimes("/written", later);
    struct stat st {};
    const int stat_status = stat("/written", &st);
    int pipe_ends[2] = {-1, -1};
    const int piped = pipe2(pipe_ends, O_CLOEXEC);
    const bool cloexec = (fcntl(pipe_ends[0], F_GETFD) & FD_CLOEXEC) != 0;
    char through[4] = "";
    const bool passed = write(pipe_ends[1], "abc", 3) == 3 && read(pipe_ends[0], through, 3) == 3;
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    std::printf("utime %d, utimes %d, mtime %lld; pipe2 %d, close-on-exec %d, through it %d\n", set_time, set_times,
                (long long)st.st_mtime, piped, cloexec, passed);
    const int renamed = std::rename("/written", "/renamed");
    char text[16] = "";
    const int again = open("/renamed", O_RDONLY);
    const ssize_t got = read(again, text, sizeof text - 1);
    close(again);
    std::printf("stat %d size %lld regular %d, rename %d, read %zd \"%s\", unlink %d, gone %d\n", stat_status,
                (long long)st.st_size, S_ISREG(st.st_mode), renamed, got, text, unlink("/renamed"),
                access("/renamed", F_OK) != 0 && errno == ENOENT);
    return 0;
}

int pread64_case()
{
    const int fd = open("/sparse", O_RDWR | O_CREAT | O_TRUNC, 0644);
    const off_t far = static_cast<off_t>(5) << 30;
    char back[4] = "";
    const ssize_t wrote = pwrite(fd, "abc", 3, far);
    const ssize_t read_back = pread(fd, back, 3, far);
    struct stat st {};
    fstat(fd, &st);
    std::printf("pwrite at 5 GiB %zd, pread %zd \"%.3s\", size %lld\n", wrote, read_back, back, (long long)st.st_size);
    close(fd);
    unlink("/sparse");
    return 0;
}

int signal_case()
{
    std::signal(SIGUSR1, on_signal);
    std::raise(SIGUSR1);
    std::printf("raise: handled %d\n", static_cast<int>(handled));
    handled = 0;
    std::signal(SIGUSR2, on_signal);
    kill(getpid(), SIGUSR2);
    std::printf("kill: handled %d, and the program goes on\n", static_cast<int>(handled));
    return 0;
}

int exception_case()
{
    try {
        descend(1);
    } catch (const std::exception &e) {
        std::printf("caught: %s\n", e.what());
    }
    return 0;
}

int syscall_case()
{
    volatile long number = SYS_getpid;
    std::printf("syscall(SYS_getpid) is getpid(): %d\n", syscall(number) == getpid());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    static const struct {
        const char *name;
        int (*run)();
    } cases[] = {{"stdio", stdio_case},         {"time", time_case},      {"files", files_case},
                 {"pread64", pread64_case},     {"signal", signal_case},  {"abort", abort_case},
                 {"exception", exception_case}, {"syscall", syscall_case}};
    for (const auto &c : cases) {
        if (argc == 2 && std::strcmp(argv[1], c.name) == 0) {
            return c.run();
        }
    }
    return 2;
}
