/* POSIX threads as a program uses them, one case an argument: what each
 * prints is what glibc's build of the same source prints, and each ends
 * with the status that it ends with there. */
#define _GNU_SOURCE
#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { THREADS = 4, ROUNDS = 100000 };
static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t cond = PTHREAD_COND_INITIALIZER, cond2 = PTHREAD_COND_INITIALIZER;
static long total;
static atomic_long added;

static double now(clockid_t clock)
{
    struct timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static void start(pthread_t *t, void *(*f)(void *), void *arg)
{
    int e = pthread_create(t, 0, f, arg);
    if (e) {
        printf("pthread_create: %s\n", strerror(e));
        exit(1);
    }
}

static void *count(void *arg)
{
    for (int i = 0; i < ROUNDS; i++) {
        pthread_mutex_lock(&mutex);
        total++;
        pthread_mutex_unlock(&mutex);
    }
    return arg;
}

static int counted(void)
{
    pthread_t t[THREADS];
    void *r;
    long sum = 0;
    for (long i = 0; i < THREADS; i++)
        start(&t[i], count, (void *)i);
    for (int i = 0; i < THREADS; i++) {
        pthread_join(t[i], &r);
        sum += (long)r;
    }
    printf("%ld increments, results %ld\n", total, sum);
    return 0;
}

/* Producer and consumer through a one-slot queue and two condition
 * variables. */
static int slot, full, produced = 1000;
static void *consume(void *arg)
{
    long sum = 0;
    for (int i = 0; i < produced; i++) {
        pthread_mutex_lock(&mutex);
        while (!full)
            pthread_cond_wait(&cond, &mutex);
        sum += slot;
        full = 0;
        pthread_cond_signal(&cond2);
        pthread_mutex_unlock(&mutex);
    }
    return (void *)sum;
}

static int queue(void)
{
    pthread_t t;
    void *sum;
    start(&t, consume, 0);
    for (int i = 1; i <= produced; i++) {
        pthread_mutex_lock(&mutex);
        while (full)
            pthread_cond_wait(&cond2, &mutex);
        slot = i;
        full = 1;
        pthread_cond_signal(&cond);
        pthread_mutex_unlock(&mutex);
    }
    pthread_join(t, &sum);
    printf("consumed %ld\n", (long)sum);
    return 0;
}

/* Waits sleep: 2 s on a condition variable, and on a mutex that another
 * thread holds, use little of the processor. */
static void *hold(void *arg)
{
    pthread_mutex_lock(&mutex);
    usleep(2000000);
    pthread_mutex_unlock(&mutex);
    return 0;
}

static int idle(void)
{
    pthread_t t;
    struct timespec until;
    double cpu = now(CLOCK_PROCESS_CPUTIME_ID);
    int e;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 2;
    pthread_mutex_lock(&mutex);
    e = pthread_cond_timedwait(&cond, &mutex, &until);
    pthread_mutex_unlock(&mutex);
    start(&t, hold, 0);
    usleep(100000);
    pthread_mutex_lock(&mutex);
    pthread_mutex_unlock(&mutex);
    pthread_join(t, 0);
    cpu = now(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    printf("timed out %d, under 0.2 s of CPU %d\n", e == ETIMEDOUT, cpu < 0.2);
    return 0;
}

static int timedwait(void)
{
    struct timespec until;
    double began = now(CLOCK_REALTIME), took;
    int e;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += 300000000;
    if (until.tv_nsec >= 1000000000)
        until.tv_sec++, until.tv_nsec -= 1000000000;
    pthread_mutex_lock(&mutex);
    e = pthread_cond_timedwait(&cond, &mutex, &until);
    pthread_mutex_unlock(&mutex);
    took = now(CLOCK_REALTIME) - began;
    printf("timed out %d after 0.3 s at least %d\n", e == ETIMEDOUT, took >= 0.3);
    return 0;
}

/* Thread-local storage and errno, each thread's own. */
static __thread int mine = 5;
static __thread char name[16];
static void *local(void *arg)
{
    for (long i = 0; i < (long)arg; i++)
        mine++;
    snprintf(name, sizeof name, "thread %ld", (long)arg);
    errno = (int)(long)arg;
    usleep(10000);
    return (void *)(long)(mine * 100 + errno + (strcmp(name, "thread") > 0));
}

static int locals(void)
{
    pthread_t t[THREADS];
    void *r;
    errno = 0;
    for (long i = 0; i < THREADS; i++)
        start(&t[i], local, (void *)(i + 1));
    for (int i = 0; i < THREADS; i++) {
        pthread_join(t[i], &r);
        printf("%ld ", (long)r);
    }
    printf("main's %d '%s' %d\n", mine, name, errno);
    return 0;
}

/* Cancellation: in pthread_cond_wait, with a cleanup handler (which finds
 * the mutex held), in read() of a pipe that nothing writes, and in a loop
 * of pthread_testcancel. */
static int cleaned;
static void cleanup(void *arg) { cleaned = pthread_mutex_unlock(arg) == 0; }

static void *wait_forever(void *arg)
{
    pthread_mutex_lock(&mutex);
    pthread_cleanup_push(cleanup, &mutex);
    for (;;)
        pthread_cond_wait(&cond, &mutex);
    pthread_cleanup_pop(0);
    return 0;
}

static void *read_forever(void *arg)
{
    char c;
    read(*(int *)arg, &c, 1);
    return 0;
}

static void *spin(void *arg)
{
    for (;;)
        pthread_testcancel();
    return 0;
}

static int cancelled(void)
{
    pthread_t t;
    void *r;
    start(&t, wait_forever, 0);
    usleep(100000);
    pthread_cancel(t);
    pthread_join(t, &r);
    printf("in a wait: %d, cleaned up %d\n", r == PTHREAD_CANCELED, cleaned);
    int p[2];
    if (pipe(p))
        return 1;
    start(&t, read_forever, &p[0]);
    usleep(100000);
    pthread_cancel(t);
    pthread_join(t, &r);
    printf("in read: %d\n", r == PTHREAD_CANCELED);
    start(&t, spin, 0);
    usleep(100000);
    pthread_cancel(t);
    pthread_join(t, &r);
    printf("in testcancel: %d\n", r == PTHREAD_CANCELED);
    return 0;
}

static atomic_int finished;
static void *finish(void *arg)
{
    finished++;
    return 0;
}

static int detached(void)
{
    pthread_attr_t attr;
    pthread_t t;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    for (int i = 0; i < 300; i++) {
        int e;
        while ((e = pthread_create(&t, &attr, finish, 0)) == EAGAIN)
            usleep(1000);
        if (e) {
            printf("pthread_create: %s\n", strerror(e));
            return 1;
        }
    }
    while (finished < 300)
        usleep(1000);
    printf("%d detached threads ran\n", (int)finished);
    return 0;
}

/* fork while threads run: the child has one thread, which makes another. */
static void *forever(void *arg)
{
    for (;;)
        added += 1;
    return 0;
}

static int forked(void)
{
    pthread_t t[2];
    int status;
    pid_t child;
    start(&t[0], forever, 0);
    start(&t[1], forever, 0);
    usleep(50000);
    child = fork();
    if (child == 0) {
        pthread_t u;
        void *r;
        total = 0;
        if (pthread_create(&u, 0, count, (void *)7) || pthread_join(u, &r))
            _exit(1);
        _exit(total == ROUNDS && r == (void *)7 ? 0 : 2);
    }
    waitpid(child, &status, 0);
    printf("the child ended with %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}

/* A process-shared semaphore, which a threaded process waits on and
 * another process posts. */
static int shared(void)
{
    pthread_t t;
    int status;
    sem_t *sem = mmap(0, sizeof *sem, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (sem == MAP_FAILED || sem_init(sem, 1, 0))
        return 1;
    start(&t, count, 0);
    pthread_join(t, 0);
    pid_t child = fork();
    if (child == 0) {
        usleep(100000);
        sem_post(sem);
        _exit(0);
    }
    int waited = sem_wait(sem);
    waitpid(child, &status, 0);
    printf("sem_wait %d, woken by the other process\n", waited);
    return 0;
}

/* Signals to the process and to each thread, while every thread adds
 * atomically and each handler adds too: the total is exact, and each
 * handler runs as its own thread. */
static atomic_int handled, wrong_self;
static pthread_t threads[THREADS];
static atomic_int stop;

static void adder(int sig)
{
    pthread_t self = pthread_self();
    int known = 0;
    for (int i = 0; i < THREADS; i++)
        known |= pthread_equal(self, threads[i]);
    wrong_self += !known;
    added += 1000;
    handled++;
}

static void *add(void *arg)
{
    long mine = 0;
    while (!stop) {
        added += 1;
        mine++;
    }
    return (void *)mine;
}

static int signalled(void)
{
    long sum = 0;
    void *r;
    int signals = 0;
    struct sigaction sa = {.sa_handler = adder};
    sigaction(SIGUSR1, &sa, 0);
    threads[0] = pthread_self();
    for (int i = 1; i < THREADS; i++)
        start(&threads[i], add, 0);
    /* One at a time: a signal that is pending already is not sent again. */
    for (int round = 0; round < 20; round++) {
        for (int i = 0; i <= THREADS; i++, signals++) {
            if (i < THREADS && i > 0) {
                pthread_kill(threads[i], SIGUSR1);
            } else {
                kill(getpid(), SIGUSR1);
            }
            while (handled <= signals) {
                added += 1;
                sum++;
            }
        }
    }
    stop = 1;
    for (int i = 1; i < THREADS; i++) {
        pthread_join(threads[i], &r);
        sum += (long)r;
    }
    printf("exact %d, handled %d, each by its own thread %d\n", added == sum + 1000L * signals, (int)handled,
           !wrong_self);
    return 0;
}

/* An interval timer firing into a loop of atomic adds. */
static void tick(int sig)
{
    added += 1000;
    handled++;
}

static int timer(void)
{
    struct itimerval every = {{0, 1000}, {0, 1000}};
    long sum = 0;
    signal(SIGPROF, tick);
    setitimer(ITIMER_PROF, &every, 0);
    while (handled < 200) {
        added += 1;
        sum++;
    }
    setitimer(ITIMER_PROF, &(struct itimerval){0}, 0);
    printf("exact %d\n", added == sum + 1000L * handled);
    return 0;
}

/* A handler on an alternate stack, and a function on a stack of malloc's,
 * see the thread's own thread-local storage. */
static __thread int here = 7;
static int seen_in_handler;
static void on_altstack(int sig)
{
    stack_t now;
    sigaltstack(0, &now);
    seen_in_handler = here + 100 * !!(now.ss_flags & SS_ONSTACK);
}

static void *stacks(void *arg)
{
    stack_t alt = {.ss_sp = malloc(SIGSTKSZ), .ss_size = SIGSTKSZ};
    struct sigaction sa = {.sa_handler = on_altstack, .sa_flags = SA_ONSTACK};
    here = 42;
    sigaltstack(&alt, 0);
    sigaction(SIGUSR2, &sa, 0);
    raise(SIGUSR2);
    return (void *)(long)seen_in_handler;
}

static int own_stack(void)
{
    pthread_t t;
    pthread_attr_t attr;
    void *r, *stack = malloc(256 * 1024);
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, stack, 256 * 1024);
    pthread_create(&t, &attr, stacks, 0);
    pthread_join(t, &r);
    printf("handler on its stack saw %ld, main's %d\n", (long)r, here);
    return 0;
}

static void *exits(void *arg) { exit(7); }

/* A NULL dereference, after 0.1 s when given an argument (by then the
 * first thread sits where the case puts it). */
static void *faults(void *arg)
{
    if (arg)
        usleep(100000);
    return (void *)(long)*(volatile int *)0;
}

/* exit(7) from a thread, and a thread's NULL dereference, end the process
 * while the first thread waits in pthread_join. */
static int exited(void)
{
    pthread_t t;
    start(&t, exits, 0);
    pthread_join(t, 0);
    return 1;
}

static int faulted(void)
{
    pthread_t t;
    start(&t, faults, 0);
    pthread_join(t, 0);
    return 1;
}

/* The same at once while the first thread sits in read() of a pipe that
 * nothing writes. */
static int faulted_reading(void)
{
    pthread_t t;
    int p[2];
    char c;
    if (pipe(p))
        return 1;
    start(&t, faults, &c);
    read(p[0], &c, 1);
    return 1;
}

/* A program exec'd from a threaded one starts with no signal blocked. */
static const char *program;

static int execs(void)
{
    pthread_t t;
    start(&t, count, 0);
    pthread_join(t, 0);
    execl(program, program, "blocked", (char *)0);
    perror("execl");
    return 1;
}

static int blocked(void)
{
    sigset_t set;
    int n = 0;
    sigprocmask(SIG_BLOCK, 0, &set);
    for (int s = 1; s < NSIG; s++)
        n += sigismember(&set, s) == 1;
    printf("%d signals blocked\n", n);
    return 0;
}

/* The first thread's pthread_exit, another running on. */
static void *outlives(void *arg)
{
    usleep(200000);
    printf("the other thread ran on\n");
    fflush(stdout);
    return 0;
}

static int main_exits(void)
{
    pthread_t t;
    start(&t, outlives, 0);
    pthread_exit(0);
}

static const struct {
    const char *name;
    int (*run)(void);
} cases[] = {
    {"count", counted},       {"queue", queue},           {"idle", idle},
    {"timedwait", timedwait}, {"locals", locals},         {"cancel", cancelled},
    {"detached", detached},   {"fork", forked},           {"signals", signalled},
    {"timer", timer},         {"stacks", own_stack},      {"exit", exited},
    {"fault", faulted},       {"main-exits", main_exits}, {"fault-reading", faulted_reading},
    {"exec", execs},          {"blocked", blocked},       {"shared", shared},
};

int main(int argc, char **argv)
{
    setvbuf(stdout, 0, _IOLBF, 0);
    program = argv[0];
    for (size_t i = 0; i < sizeof cases / sizeof *cases; i++) {
        if (argc == 2 && !strcmp(argv[1], cases[i].name)) {
            return cases[i].run();
        }
    }
    return 2;
}
