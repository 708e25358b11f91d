/* What the old-ABI kernel offers below the C library, tried by a program
 * with none (built with -nostdlib): as Linux 2.4 on ARM,
 *   - call 225 (readahead) is there, call 230 (lgetxattr) answers ENOSYS;
 *   - the indirect call (113) takes the number with the base (0x900000 +
 *     n) and answers ENOSYS to a bare one;
 *   - the auxiliary vector carries no AT_RANDOM.
 * Prints one line for each and exits 0. qemu's user-mode emulator, which
 * offers every call and both forms, prints other answers. */
#define ENOSYS 38
#define EBADF 9
#define AT_NULL 0
#define AT_RANDOM 25

#define SWI(n) "swi " #n
#define CALL1(n, a)                                                                                                    \
    ({                                                                                                                 \
        register long r0 __asm__("r0") = (a);                                                                          \
        __asm__ __volatile__(SWI(n) : "+r"(r0) : : "memory");                                                          \
        r0;                                                                                                            \
    })
#define CALL3(n, a, b, c)                                                                                              \
    ({                                                                                                                 \
        register long r0 __asm__("r0") = (a);                                                                          \
        register long r1 __asm__("r1") = (b);                                                                          \
        register long r2 __asm__("r2") = (c);                                                                          \
        __asm__ __volatile__(SWI(n) : "+r"(r0) : "r"(r1), "r"(r2) : "memory");                                         \
        r0;                                                                                                            \
    })

static void say(const char *text)
{
    long length = 0;
    while (text[length] != 0) {
        length++;
    }
    CALL3(0x900004, 1, (long)text, length);
}

static const char *answer(long got)
{
    return got == -ENOSYS ? "ENOSYS" : got == -EBADF ? "EBADF" : got == 1 ? "1" : "something else";
}

void probe(long *stack)
{
    long *word = stack + 1 + stack[0] + 1; /* past argc, argv and its NULL */
    while (*word != 0) {                   /* the environment */
        word++;
    }
    const char *random = "absent";
    for (word++; word[0] != AT_NULL; word += 2) {
        if (word[0] == AT_RANDOM) {
            random = "given";
        }
    }
    say("call 225 (readahead of descriptor -1): ");
    say(answer(CALL3(0x9000e1, -1, 0, 0)));
    say("\ncall 230 (lgetxattr): ");
    say(answer(CALL3(0x9000e6, 0, 0, 0)));
    say("\nindirect call of getpid (20), a bare number: ");
    say(answer(CALL1(0x900071, 20)));
    say("\nindirect call of getpid, with the base: ");
    say(answer(CALL1(0x900071, 0x900014)));
    say("\nAT_RANDOM: ");
    say(random);
    say("\n");
    CALL1(0x900001, 0);
}

__asm__(".global _start\n"
        "_start:\n"
        "  mov r0, sp\n"
        "  bl probe\n");
