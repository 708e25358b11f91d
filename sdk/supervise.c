/*
 * The runner's last step (libexec/cpuctrl/supervise), in the runner's own
 * process, which it replaces:
 *   supervise [--remove DIR] PROGRAM [ARGUMENTS...]
 * runs PROGRAM (the emulator) as its child and ends as the child does:
 * with its status, or killed by the same signal (with no core file of its
 * own). DIR, the run's own simulated chip, is removed when the child has
 * ended, and the child dies with this process (PR_SET_PDEATHSIG), so that
 * nothing of the run is left behind.
 *
 * The child is a process group of its own, so that a signal reaches it
 * once, however it was sent: one sent to this process or to its group
 * (kill PID, kill -- -PGID, as timeout(1) sends it) is passed on to the
 * child, and a terminal's (Ctrl-C, Ctrl-\) goes to the child's group
 * directly, since the child is given the terminal's foreground while it
 * runs, as a shell gives a job. A child stopped (Ctrl-Z, or SIGTSTP passed
 * on) stops this process too, and the two go on together.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

static const int passed_on[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGTSTP, SIGCONT};

static int removed(const char *path, const struct stat *st, int flag, struct FTW *ftw)
{
    (void)st;
    (void)flag;
    (void)ftw;
    return remove(path) != 0 && errno != ENOENT;
}

/* The terminal's foreground to GROUP, when this process has the terminal. */
static void foreground(int tty, pid_t group)
{
    if (tty >= 0) {
        tcsetpgrp(tty, group);
    }
}

int main(int argc, char **argv)
{
    const char *dir = NULL;
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "--remove") == 0) {
        dir = argv[2];
        first = 3;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: supervise [--remove DIR] PROGRAM [ARGUMENTS...]\n");
        return 125;
    }
    sigset_t waited, old;
    sigemptyset(&waited);
    sigaddset(&waited, SIGCHLD);
    for (size_t i = 0; i < sizeof passed_on / sizeof passed_on[0]; i++) {
        sigaddset(&waited, passed_on[i]);
    }
    sigprocmask(SIG_BLOCK, &waited, &old);
    /* Taking the terminal back from the background is no fault here. */
    signal(SIGTTOU, SIG_IGN);
    int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty >= 0 && tcgetpgrp(tty) != getpgrp()) {
        close(tty);
        tty = -1;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        perror("supervise: fork");
        return 125;
    }
    if (child == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(125);
        }
        signal(SIGTTOU, SIG_DFL);
        sigprocmask(SIG_SETMASK, &old, NULL);
        execvp(argv[first], argv + first);
        fprintf(stderr, "supervise: %s: %s\n", argv[first], strerror(errno));
        _exit(127);
    }
    setpgid(child, child);
    foreground(tty, child);
    int status = 0;
    for (;;) {
        siginfo_t info;
        const int sig = sigwaitinfo(&waited, &info);
        if (sig < 0) {
            continue;
        }
        if (sig != SIGCHLD) {
            kill(child, sig);
            continue;
        }
        const pid_t ended = waitpid(child, &status, WNOHANG | WUNTRACED);
        if (ended != child) {
            continue;
        }
        if (WIFSTOPPED(status)) {
            /* Stopped with the child, then on with it. */
            foreground(tty, getpgrp());
            raise(SIGSTOP);
            foreground(tty, child);
            kill(child, SIGCONT);
            continue;
        }
        break;
    }
    foreground(tty, getpgrp());
    if (dir) {
        nftw(dir, removed, 16, FTW_DEPTH | FTW_PHYS);
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    const int sig = WTERMSIG(status);
    const struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    signal(sig, SIG_DFL);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, sig);
    sigprocmask(SIG_UNBLOCK, &just, NULL);
    raise(sig);
    return 128 + sig;
}
