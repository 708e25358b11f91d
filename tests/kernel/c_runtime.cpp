// The SDK's C and C++ runtime on a kernel as old as the handheld's, one
// case per run, named by the argument:
//   stdio      formatted output, and a line read back through a stream
//   time       the clocks and a sleep, on the calls the old kernel has
//   clocks     clock() and the monotonic and CPU-time clocks advance over
//              a busy loop, the monotonic one never back; steady_clock
//              keeps on when the date is set back; clock_nanosleep on the
//              monotonic clock for 50 ms, and to a time 50 ms ahead
//   waits      a timed wait on a semaphore and on a condition variable,
//              and a semaphore posted by a signal handler, each sleeping,
//              not spinning
//   files      write, stat, rename, read and unlink a file; set its times
//              (utime, utimes) and pass bytes through pipe2's pipe
//   descriptor a file's times set through its descriptor (futimens,
//              futimes; /proc mounted, as on the handheld), sendfile, and
//              the file system's figures (statvfs, fstatvfs, statfs,
//              fstatfs)
//   pread64    a write and a read at an offset past 4 GiB
//   signal     a handler that returns, for raise and for kill
//   abort      a child that calls abort ends by SIGABRT (the program is
//              init, which no signal of its own can end)
//   exception  a C++ exception through frames with destructors
//   syscall    syscall() with a number known only at run time (the old
//              ABI's indirect call, 113), and the set*id calls, which go
//              through it
//   kernel     what the handheld's kernel has beyond the basics: file
//              locks, madvise, an itimer, System V IPC, and sockets on the
//              loopback device (socketcall, 102, on the old ABI)
//   devices    the framebuffer's, input's, joystick's and sound's ioctls,
//              from Linux's headers, on a file that is no device
//   guard      prints the stack protector's guard, which must differ
//              from run to run
// Each prints what it found and exits 0.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/fb.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <linux/soundcard.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/sendfile.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/times.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

extern "C" std::uintptr_t __stack_chk_guard; // the C library's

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
    std::printf("setuid %d setgid %d seteuid %d setegid %d setreuid %d setregid %d setresuid %d setresgid %d\n",
                setuid(0), setgid(0), seteuid(0), setegid(0), setreuid(0, 0), setregid(0, 0), setresuid(0, 0, 0),
                setresgid(0, 0, 0));
    return 0;
}

double seconds(const timespec &from, const timespec &to)
{
    return static_cast<double>(to.tv_sec - from.tv_sec) + static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e9;
}

timespec now(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts;
}

// The process's CPU time in seconds, from times() itself.
double cpu_seconds()
{
    tms t{};
    times(&t);
    return static_cast<double>(t.tms_utime + t.tms_stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int clocks_case()
{
    const std::clock_t clock0 = std::clock();
    timespec mono0{}, process0{}, thread0{}, res{};
    const int got = clock_gettime(CLOCK_MONOTONIC, &mono0) | clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process0) |
                    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread0);
    bool back = false;
    timespec mono = mono0;
    while (seconds(mono0, mono) < 0.3) {
        const timespec next = now(CLOCK_MONOTONIC);
        back = back || seconds(mono, next) < 0;
        mono = next;
    }
    std::printf("clock_gettime %d; over a busy loop clock() advances %d, monotonic %d and never back %d, "
                "process CPU time %d, thread CPU time %d\n",
                got, std::clock() > clock0, seconds(mono0, mono) >= 0.3, !back,
                seconds(process0, now(CLOCK_PROCESS_CPUTIME_ID)) > 0.1,
                seconds(thread0, now(CLOCK_THREAD_CPUTIME_ID)) > 0.1);
    // The date set 1000 s back: the system clock goes back, steady_clock
    // does not. (The board starts in 1970; a kernel refuses a date before
    // its boot, so the date is first put on to 2027.)
    timeval date{1800000000, 0};
    settimeofday(&date, nullptr);
    const auto steady = std::chrono::steady_clock::now();
    const auto system = std::chrono::system_clock::now();
    date.tv_sec -= 1000;
    const int set_back = settimeofday(&date, nullptr);
    const bool system_back = std::chrono::system_clock::now() < system;
    const bool steady_on = std::chrono::steady_clock::now() >= steady;
    std::printf("the date set back %d: system_clock goes back %d, steady_clock on %d\n", set_back, system_back,
                steady_on);
    const int res_got = clock_getres(CLOCK_MONOTONIC, &res);
    std::printf("clock_getres %d, at most 10 ms %d; steady_clock is steady %d\n", res_got,
                res.tv_sec == 0 && res.tv_nsec > 0 && res.tv_nsec <= 10000000, std::chrono::steady_clock::is_steady);
    // A sleep ends neither early nor much later (the board is an emulator
    // on a loaded machine: "much" is ten seconds).
    const timespec nap{0, 50000000};
    timeval before{}, after{};
    gettimeofday(&before, nullptr);
    const int slept = clock_nanosleep(CLOCK_MONOTONIC, 0, &nap, nullptr);
    gettimeofday(&after, nullptr);
    const long us = (after.tv_sec - before.tv_sec) * 1000000L + (after.tv_usec - before.tv_usec);
    timespec until = now(CLOCK_MONOTONIC);
    until.tv_nsec += 50000000;
    if (until.tv_nsec >= 1000000000) {
        until.tv_nsec -= 1000000000;
        until.tv_sec++;
    }
    const int slept_until = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
    std::printf("clock_nanosleep of 50 ms %d, took 50 ms to 10 s %d; to a time 50 ms ahead %d, reached %d\n", slept,
                us >= 50000 && us < 10000000, slept_until, seconds(until, now(CLOCK_MONOTONIC)) >= 0);
    return 0;
}

sem_t posted;
void post_on_signal(int) { sem_post(&posted); }

int waits_case()
{
    sem_t never;
    sem_init(&never, 0, 0);
    timespec deadline = now(CLOCK_REALTIME);
    deadline.tv_sec += 1;
    double cpu = cpu_seconds();
    const int timed = sem_timedwait(&never, &deadline);
    const bool timed_out = timed == -1 && errno == ETIMEDOUT;
    // The deadline is on the real-time clock, which the wait is held to
    // (the monotonic one goes by the kernel's ticks, which an emulator
    // under load may deliver late).
    std::printf("sem_timedwait of 1 s times out %d, after 1 s %d, under 0.2 s of CPU %d\n", timed_out,
                seconds(deadline, now(CLOCK_REALTIME)) >= 0, cpu_seconds() - cpu < 0.2);
    // A handler posts the semaphore that the program waits on, 300 ms on.
    sem_init(&posted, 0, 0);
    std::signal(SIGALRM, post_on_signal);
    const itimerval in{{0, 0}, {0, 300000}};
    const int armed = setitimer(ITIMER_REAL, &in, nullptr);
    cpu = cpu_seconds();
    int waited;
    while ((waited = sem_wait(&posted)) != 0 && errno == EINTR) {
    }
    std::printf("setitimer %d; sem_wait woken by a handler's sem_post %d, under 0.2 s of CPU %d\n", armed, waited == 0,
                cpu_seconds() - cpu < 0.2);
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
    deadline = now(CLOCK_REALTIME);
    deadline.tv_nsec += 500000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_nsec -= 1000000000;
        deadline.tv_sec++;
    }
    cpu = cpu_seconds();
    pthread_mutex_lock(&mutex);
    const int cond_timed = pthread_cond_timedwait(&cond, &mutex, &deadline);
    pthread_mutex_unlock(&mutex);
    std::printf("pthread_cond_timedwait of 0.5 s times out %d, under 0.2 s of CPU %d\n", cond_timed == ETIMEDOUT,
                cpu_seconds() - cpu < 0.2);
    return 0;
}

long long mtime_of(int fd)
{
    struct stat st {};
    fstat(fd, &st);
    return static_cast<long long>(st.st_mtime);
}

int descriptor_case()
{
    mkdir("/proc", 0555);
    const int mounted = mount("proc", "/proc", "proc", 0, nullptr);
    const int fd = open("/timed", O_RDWR | O_CREAT | O_TRUNC, 0644);
    const timespec when[2] = {{1000000000, 0}, {1000000004, 0}};
    const int set_ns = futimens(fd, when);
    const long long after_futimens = mtime_of(fd);
    const timeval later[2] = {{1000000006, 0}, {1000000006, 0}};
    const int set_us = futimes(fd, later);
    const long long after_futimes = mtime_of(fd);
    close(fd);
    const int closed = futimens(fd, when);
    std::printf("mount /proc %d; futimens %d mtime %lld, futimes %d mtime %lld, on a closed descriptor %s\n", mounted,
                set_ns, after_futimens, set_us, after_futimes, closed == -1 && errno == EBADF ? "EBADF" : "?");
    const int in = open("/timed", O_RDWR | O_TRUNC);
    const int out = open("/sent", O_RDWR | O_CREAT | O_TRUNC, 0644);
    write(in, "0123456789", 10);
    off_t from = 2;
    const ssize_t sent_at = sendfile(out, in, &from, 5);
    lseek(in, 0, SEEK_SET);
    const ssize_t sent = sendfile(out, in, nullptr, 3);
    char back[16] = "";
    const ssize_t read_back = pread(out, back, sizeof back - 1, 0);
    std::printf("sendfile from offset 2: %zd, offset now %lld; from the file's position: %zd; sent \"%.*s\"\n", sent_at,
                static_cast<long long>(from), sent, static_cast<int>(read_back), back);
    struct statvfs vfs {
    }, fvfs{};
    struct statfs fs {
    }, ffs{};
    const int got_vfs = statvfs("/", &vfs);
    const int got_fvfs = fstatvfs(in, &fvfs);
    const int got_fs = statfs("/", &fs);
    const int got_ffs = fstatfs(in, &ffs);
    std::printf(
        "statvfs %d fstatvfs %d statfs %d fstatfs %d; block size %d, names up to %lu, the same file system %d\n",
        got_vfs, got_fvfs, got_fs, got_ffs, vfs.f_bsize > 0 && vfs.f_bsize == fvfs.f_bsize, vfs.f_namemax,
        fs.f_type == ffs.f_type && fs.f_type != 0);
    close(in);
    close(out);
    unlink("/timed");
    unlink("/sent");
    return 0;
}

// The kernel's device interfaces through Linux's own headers: each
// ioctl on a file that is no such device answers ENOTTY, and an input
// event is the kernel's 16 bytes, whatever the C library's time_t.
int devices_case()
{
    static_assert(sizeof(input_event) == 16, "struct input_event is not the kernel's");
    const int fd = open("/devices", O_RDWR | O_CREAT | O_TRUNC, 0644);
    fb_var_screeninfo screen{};
    int version = 0, speed = 44100;
    unsigned char axes = 0;
    const auto answer = [](int got) { return got == -1 && errno == ENOTTY ? "ENOTTY" : "?"; };
    std::printf("FBIOGET_VSCREENINFO %s, EVIOCGVERSION %s, JSIOCGAXES %s, SNDCTL_DSP_SPEED %s\n",
                answer(ioctl(fd, FBIOGET_VSCREENINFO, &screen)), answer(ioctl(fd, EVIOCGVERSION, &version)),
                answer(ioctl(fd, JSIOCGAXES, &axes)), answer(ioctl(fd, SNDCTL_DSP_SPEED, &speed)));
    input_event event{};
    event.input_event_sec = 1;
    event.type = EV_KEY;
    std::printf("an input event of %zu bytes, at %lld s\n", sizeof event,
                static_cast<long long>(event.input_event_sec));
    close(fd);
    unlink("/devices");
    return 0;
}

int guard_case()
{
    std::printf("guard %08lx\n", static_cast<unsigned long>(__stack_chk_guard));
    return 0;
}

int kernel_case()
{
    const int fd = open("/locked", O_RDWR | O_CREAT | O_TRUNC, 0644);
    const int flocked = flock(fd, LOCK_EX);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    const int fcntl_locked = fcntl(fd, F_SETLK, &lock);
    close(fd);
    unlink("/locked");
    void *page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const int advised = madvise(page, 4096, MADV_DONTNEED);
    itimerval timer{}, was{};
    timer.it_value.tv_sec = 100;
    const int armed = setitimer(ITIMER_REAL, &timer, nullptr) | getitimer(ITIMER_REAL, &was);
    const unsigned left = alarm(0);
    std::printf("flock %d, fcntl lock %d, madvise %d, setitimer and getitimer %d, 100 s set %d, alarm saw it %d\n",
                flocked, fcntl_locked, advised, armed, was.it_value.tv_sec > 90, left > 90);
    // System V IPC: a semaphore, shared memory and a message.
    const int sem = semget(IPC_PRIVATE, 1, 0600);
    sembuf up{0, 1, 0};
    const int sem_op = semop(sem, &up, 1);
    const int sem_value = semctl(sem, 0, GETVAL);
    const int shm = shmget(IPC_PRIVATE, 4096, 0600);
    char *shared = static_cast<char *>(shmat(shm, nullptr, 0));
    std::strcpy(shared, "shared");
    char seen[8] = "";
    std::memcpy(seen, shared, sizeof seen - 1);
    struct shmid_ds shm_info {};
    const int shm_stat = shmctl(shm, IPC_STAT, &shm_info);
    const int msq = msgget(IPC_PRIVATE, 0600);
    struct {
        long type;
        char text[8];
    } message{1, "message"}, received{};
    const int sent = msgsnd(msq, &message, sizeof message.text, 0);
    const ssize_t got = msgrcv(msq, &received, sizeof received.text, 1, 0);
    const int removed =
        semctl(sem, 0, IPC_RMID) | shmdt(shared) | shmctl(shm, IPC_RMID, nullptr) | msgctl(msq, IPC_RMID, nullptr);
    std::printf("semop %d value %d; shmat \"%s\" shmctl %d, attached %lu; msgsnd %d msgrcv %zd \"%s\"; removed %d\n",
                sem_op, sem_value, seen, shm_stat, static_cast<unsigned long>(shm_info.shm_nattch), sent, got,
                received.text, removed);
    // Sockets: the loopback device brought up, a TCP connection over it,
    // and a pair of local ones.
    const int control = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq lo{};
    std::strcpy(lo.ifr_name, "lo");
    lo.ifr_flags = IFF_UP;
    const int up_lo = ioctl(control, SIOCSIFFLAGS, &lo);
    close(control);
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const int listening = bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) | listen(listener, 1) |
                          getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    const int connected = connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address);
    const int server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    char text[8] = "";
    const bool through = send(client, "ping", 4, 0) == 4 && recv(server, text, sizeof text - 1, 0) == 4;
    std::printf("loopback up %d, listen %d, connect %d, accept4 close-on-exec %d, through it \"%s\" %d\n", up_lo,
                listening, connected, server >= 0 && (fcntl(server, F_GETFD) & FD_CLOEXEC) != 0, text, through);
    close(client);
    close(server);
    close(listener);
    int pair[2] = {-1, -1};
    const int paired = socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
    char byte = 0;
    std::printf("socketpair %d, through it %d\n", paired, write(pair[0], "x", 1) == 1 && read(pair[1], &byte, 1) == 1);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    static const struct {
        const char *name;
        int (*run)();
    } cases[] = {{"stdio", stdio_case},         {"time", time_case},       {"clocks", clocks_case},
                 {"waits", waits_case},         {"files", files_case},     {"descriptor", descriptor_case},
                 {"pread64", pread64_case},     {"signal", signal_case},   {"abort", abort_case},
                 {"exception", exception_case}, {"syscall", syscall_case}, {"kernel", kernel_case},
                 {"devices", devices_case},     {"guard", guard_case}};
    for (const auto &c : cases) {
        if (argc == 2 && std::strcmp(argv[1], c.name) == 0) {
            return c.run();
        }
    }
    return 2;
}
