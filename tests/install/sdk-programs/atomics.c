/* C11 atomics, GCC's __sync and __atomic functions and musl's own
 * compare-and-swap, in one thread and against signal handlers: each
 * result exact, as on any other target. An atomic that a handler
 * interrupts is put right before the handler runs (the C library's
 * atomics on ARMv4T): the handler may take the same lock, and the
 * interrupted operation neither loses the handler's update nor repeats
 * its own. Here every instruction of each compare-and-swap is
 * interrupted in turn, by an undefined instruction laid over it. */
#define _GNU_SOURCE
#include <semaphore.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

static void c11(void)
{
    static atomic_char c = 100;
    static atomic_short s = 30000;
    static atomic_int i;
    static atomic_llong ll = 0xfffffffeLL;
    static atomic_flag flag = ATOMIC_FLAG_INIT;
    int expected = 5, before, first, second, third;

    before = atomic_fetch_add(&c, 27);
    printf("char %d %d\n", before, atomic_load(&c));
    before = atomic_fetch_sub(&s, 40000);
    printf("short %d %d\n", before, atomic_load(&s));
    atomic_store(&i, 5);
    first = atomic_compare_exchange_strong(&i, &expected, 9);
    second = atomic_compare_exchange_strong(&i, &expected, 11);
    printf("int %d %d %d", first, second, expected);
    first = atomic_exchange(&i, 3);
    second = atomic_fetch_or(&i, 0x10);
    third = atomic_fetch_and(&i, ~1);
    printf(" %d %d %d %d\n", first, second, third, atomic_load(&i));
    printf("long long %llx", (unsigned long long)atomic_fetch_add(&ll, 3));
    printf(" %llx\n", (unsigned long long)atomic_load(&ll));
    first = atomic_flag_test_and_set(&flag);
    second = atomic_flag_test_and_set(&flag);
    atomic_flag_clear(&flag);
    third = atomic_flag_test_and_set(&flag);
    printf("flag %d %d %d\n", first, second, third);
    printf("lock-free as said %d\n", atomic_is_lock_free(&i) == (ATOMIC_INT_LOCK_FREE == 2));
}

static void gnu(void)
{
    static int n = 7;
    static unsigned char b = 0xf0;
    static long long w = -1;
    static struct {
        char name[10];
    } big = {"before"}, after = {"after"}, old;
    int first, second, third;

    first = __sync_fetch_and_add(&n, 5);
    second = __sync_sub_and_fetch(&n, 2);
    third = __sync_bool_compare_and_swap(&n, 10, 1);
    printf("sync %d %d %d", first, second, third);
    first = __sync_val_compare_and_swap(&n, 1, 4);
    second = __sync_lock_test_and_set(&n, 8);
    printf(" %d %d", first, second);
    __sync_lock_release(&n);
    printf(" %d\n", n);
    printf("nand %x\n", __atomic_nand_fetch(&b, 0x3c, __ATOMIC_SEQ_CST) & 0xff);
    printf("long long %lld\n", __atomic_add_fetch(&w, 1, __ATOMIC_RELAXED));
    __atomic_exchange(&big, &after, &old, __ATOMIC_SEQ_CST);
    printf("generic %s %s\n", old.name, big.name);
}

/* sem_post from a handler that interrupts sem_trywait between its load and
 * its store: the semaphore's page is write-protected, so the store faults,
 * and the SIGSEGV handler posts. glibc gives 1: the wait takes one of the
 * two. */
static sem_t *sem;

static void post(int sig)
{
    mprotect(sem, 4096, PROT_READ | PROT_WRITE);
    sem_post(sem);
}

static void semaphore_from_a_handler(void)
{
    int value;
    sem = mmap(0, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    sem_init(sem, 0, 1);
    signal(SIGSEGV, post);
    mprotect(sem, 4096, PROT_READ);
    printf("trywait %d", sem_trywait(sem));
    sem_getvalue(sem, &value);
    printf(" value %d\n", value);
    signal(SIGSEGV, SIG_DFL);
}

/* atomic_flag_test_and_set from a handler that interrupts another between
 * its load and its store, the same way: one of the two finds the flag
 * clear, as with glibc. (A plain load and store, GCC's own for the old
 * ABI, lets both find it clear.) */
static atomic_flag *flag;
static int handler_found;

static void test_and_set(int sig)
{
    mprotect(flag, 4096, PROT_READ | PROT_WRITE);
    handler_found = atomic_flag_test_and_set(flag);
}

static void flag_from_a_handler(void)
{
    int found;
    flag = mmap(0, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    atomic_flag_clear(flag);
    signal(SIGSEGV, test_and_set);
    mprotect(flag, 4096, PROT_READ);
    found = atomic_flag_test_and_set(flag);
    printf("test-and-set: the handler found it set %d, the interrupted one %d\n", handler_found, found);
    signal(SIGSEGV, SIG_DFL);
}

#ifdef __ARM_ARCH_4T__
/* The C library's compare-and-swaps (hidden, but a static program links to
 * them): each one's code from its entry to its return. */
int __a_cas(volatile int *, int, int);
unsigned __a_cas1(volatile void *, unsigned, unsigned);
unsigned __a_cas2(volatile void *, unsigned, unsigned);
void __a_cas8(volatile void *, uint64_t *, const uint64_t *);

static volatile uint32_t *patched, original;
static atomic_int handled;

static void flush(volatile void *start, volatile void *end)
{
    /* ARM's cacheflush: the core's caches are not coherent with its own
     * stores of code. */
    register long r0 __asm__("r0") = (long)start, r1 __asm__("r1") = (long)end, r2 __asm__("r2") = 0;
#ifdef __ARM_EABI__
    register long r7 __asm__("r7") = 0xf0002;
    __asm__ __volatile__("svc 0" : "+r"(r0) : "r"(r1), "r"(r2), "r"(r7) : "memory");
#else
    __asm__ __volatile__("swi 0x9f0002" : "+r"(r0) : "r"(r1), "r"(r2) : "memory");
#endif
}

/* The undefined instruction's handler: the instruction put back, and the
 * same operation made on the same object, which takes the same lock. */
static int object_size;
static volatile void *object;

static void undefined(int sig)
{
    *patched = original;
    flush(patched, patched + 1);
    switch (object_size) {
    case 1: atomic_fetch_add((atomic_uchar *)object, 1); break;
    case 2: atomic_fetch_add((atomic_ushort *)object, 1); break;
    case 4: atomic_fetch_add((atomic_uint *)object, 1); break;
    case 8: atomic_fetch_add((atomic_ullong *)object, 1); break;
    }
    handled++;
}

/* An increment by compare-and-swap, as atomic_fetch_add makes it. */
static void increment(int size, volatile void *p)
{
    uint64_t t, seen, s;
    do {
        switch (size) {
        case 1: t = *(uint8_t *)p, seen = __a_cas1(p, t, (uint8_t)(t + 1)); break;
        case 2: t = *(uint16_t *)p, seen = __a_cas2(p, t, (uint16_t)(t + 1)); break;
        case 4: t = *(unsigned *)p, seen = (unsigned)__a_cas((volatile int *)p, t, t + 1); break;
        default: seen = t = *(uint64_t *)p, s = t + 1, __a_cas8(p, &seen, &s); break;
        }
    } while (seen != t);
}

/* Each instruction of the compare-and-swap from its entry to its return
 * (the first bx lr) interrupted once, while it increments the object
 * from 0: whatever the instruction, the handler's increment and the
 * interrupted one both count. */
static void every_instruction(const char *name, void *code, int size)
{
    static uint64_t value;
    uint32_t *insn = code;
    long page = sysconf(_SC_PAGESIZE);
    int k, wrong = 0;

    object = &value;
    object_size = size;
    signal(SIGILL, undefined);
    for (k = 0; k == 0 || insn[k - 1] != 0xe12fff1e; k++) {
        uintptr_t start = (uintptr_t)&insn[k] & -page;
        value = 0;
        handled = 0;
        mprotect((void *)start, 2 * page, PROT_READ | PROT_WRITE | PROT_EXEC);
        patched = &insn[k];
        original = insn[k];
        insn[k] = 0xe7f000f0;
        flush(&insn[k], &insn[k + 1]);
        increment(size, &value);
        mprotect((void *)start, 2 * page, PROT_READ | PROT_EXEC);
        if (value != 2 || handled != 1) {
            printf("%s at instruction %d: %llu after the handler's and its own increment\n", name, k,
                   (unsigned long long)value);
            wrong = 1;
        }
    }
    signal(SIGILL, SIG_DFL);
    printf("%s: %s at each of its %d instructions\n", name, wrong ? "WRONG" : "right", k);
}
#endif

int main(void)
{
    /* An operation that were not put right would leave its lock held
     * for the handler: a hang, ended here. */
    alarm(60);
    c11();
    gnu();
    semaphore_from_a_handler();
    flag_from_a_handler();
#ifdef __ARM_ARCH_4T__
    every_instruction("compare-and-swap 4", (void *)__a_cas, 4);
    every_instruction("compare-and-swap 1", (void *)__a_cas1, 1);
    every_instruction("compare-and-swap 2", (void *)__a_cas2, 2);
    every_instruction("compare-and-swap 8", (void *)__a_cas8, 8);
#endif
    return 0;
}
