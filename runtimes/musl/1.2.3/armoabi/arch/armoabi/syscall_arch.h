/* The old ARM ABI, as the handheld's kernel takes it: the system call's
 * number is in the SWI instruction itself (0x900000 + n) and its arguments
 * are in r0..r6; r7 plays no part. A number known only at run time goes
 * through the kernel's indirect call, sys_syscall (113), which takes the
 * number in r0, with the base as in the SWI (Linux 2.4 flips the base
 * off and answers ENOSYS to a bare number), and the arguments in r1..r6.
 * The functions are always inlined, so that a constant number reaches
 * the SWI as an immediate. */

#define __SYSCALL_LL_E(x) \
((union { long long ll; long l[2]; }){ .ll = x }).l[0], \
((union { long long ll; long l[2]; }){ .ll = x }).l[1]
/* The old ABI aligns long long to 4: a 64-bit argument takes the next two
 * registers, with no padding word to make them an even pair. */
#define __SYSCALL_LL_O(x) __SYSCALL_LL_E((x))

#define __OABI_SWI(n) (0x900000 | (n))
#define __OABI_INDIRECT 113
#define __oabi_inline static __inline __attribute__((__always_inline__))

#define __oabi_direct(n, ...) do { \
	__asm__ __volatile__ ( "swi %1" \
	: "+r"(r0) : "i"(__OABI_SWI(n)), __VA_ARGS__ : "memory"); \
	return r0; \
	} while (0)
#define __oabi_indirect(...) __oabi_direct(__OABI_INDIRECT, __VA_ARGS__)

__oabi_inline long __syscall0(long n)
{
	register long r0 __asm__("r0");
	if (__builtin_constant_p(n)) {
		__asm__ __volatile__ ( "swi %1" : "=r"(r0) : "i"(__OABI_SWI(n)) : "memory");
	} else {
		r0 = __OABI_SWI(n);
		__asm__ __volatile__ ( "swi %1" : "+r"(r0) : "i"(__OABI_SWI(__OABI_INDIRECT)) : "memory");
	}
	return r0;
}

__oabi_inline long __syscall1(long n, long a)
{
	if (__builtin_constant_p(n)) {
		register long r0 __asm__("r0") = a;
		__asm__ __volatile__ ( "swi %1" : "+r"(r0) : "i"(__OABI_SWI(n)) : "memory");
		return r0;
	} else {
		register long r0 __asm__("r0") = __OABI_SWI(n);
		register long r1 __asm__("r1") = a;
		__oabi_indirect("r"(r1));
	}
}

__oabi_inline long __syscall2(long n, long a, long b)
{
	if (__builtin_constant_p(n)) {
		register long r0 __asm__("r0") = a;
		register long r1 __asm__("r1") = b;
		__oabi_direct(n, "r"(r1));
	} else {
		register long r0 __asm__("r0") = __OABI_SWI(n);
		register long r1 __asm__("r1") = a;
		register long r2 __asm__("r2") = b;
		__oabi_indirect("r"(r1), "r"(r2));
	}
}

__oabi_inline long __syscall3(long n, long a, long b, long c)
{
	if (__builtin_constant_p(n)) {
		register long r0 __asm__("r0") = a;
		register long r1 __asm__("r1") = b;
		register long r2 __asm__("r2") = c;
		__oabi_direct(n, "r"(r1), "r"(r2));
	} else {
		register long r0 __asm__("r0") = __OABI_SWI(n);
		register long r1 __asm__("r1") = a;
		register long r2 __asm__("r2") = b;
		register long r3 __asm__("r3") = c;
		__oabi_indirect("r"(r1), "r"(r2), "r"(r3));
	}
}

__oabi_inline long __syscall4(long n, long a, long b, long c, long d)
{
	if (__builtin_constant_p(n)) {
		register long r0 __asm__("r0") = a;
		register long r1 __asm__("r1") = b;
		register long r2 __asm__("r2") = c;
		register long r3 __asm__("r3") = d;
		__oabi_direct(n, "r"(r1), "r"(r2), "r"(r3));
	} else {
		register long r0 __asm__("r0") = __OABI_SWI(n);
		register long r1 __asm__("r1") = a;
		register long r2 __asm__("r2") = b;
		register long r3 __asm__("r3") = c;
		register long r4 __asm__("r4") = d;
		__oabi_indirect("r"(r1), "r"(r2), "r"(r3), "r"(r4));
	}
}

__oabi_inline long __syscall5(long n, long a, long b, long c, long d, long e)
{
	if (__builtin_constant_p(n)) {
		register long r0 __asm__("r0") = a;
		register long r1 __asm__("r1") = b;
		register long r2 __asm__("r2") = c;
		register long r3 __asm__("r3") = d;
		register long r4 __asm__("r4") = e;
		__oabi_direct(n, "r"(r1), "r"(r2), "r"(r3), "r"(r4));
	} else {
		register long r0 __asm__("r0") = __OABI_SWI(n);
		register long r1 __asm__("r1") = a;
		register long r2 __asm__("r2") = b;
		register long r3 __asm__("r3") = c;
		register long r4 __asm__("r4") = d;
		register long r5 __asm__("r5") = e;
		__oabi_indirect("r"(r1), "r"(r2), "r"(r3), "r"(r4), "r"(r5));
	}
}

/* A six-argument call whose number is known only at run time is rare, and
 * the kernel's indirect call then reads its last argument from where it
 * should: mmap2 and the like always come with a constant number. */
__oabi_inline long __syscall6(long n, long a, long b, long c, long d, long e, long f)
{
	if (__builtin_constant_p(n)) {
		register long r0 __asm__("r0") = a;
		register long r1 __asm__("r1") = b;
		register long r2 __asm__("r2") = c;
		register long r3 __asm__("r3") = d;
		register long r4 __asm__("r4") = e;
		register long r5 __asm__("r5") = f;
		__oabi_direct(n, "r"(r1), "r"(r2), "r"(r3), "r"(r4), "r"(r5));
	} else {
		register long r0 __asm__("r0") = __OABI_SWI(n);
		register long r1 __asm__("r1") = a;
		register long r2 __asm__("r2") = b;
		register long r3 __asm__("r3") = c;
		register long r4 __asm__("r4") = d;
		register long r5 __asm__("r5") = e;
		register long r6 __asm__("r6") = f;
		__oabi_indirect("r"(r1), "r"(r2), "r"(r3), "r"(r4), "r"(r5), "r"(r6));
	}
}

/* A cancellation point goes through __syscall_cp_asm, whose SWI is the
 * kernel's indirect call (113), its number in r0: each one's number is
 * noted in the section .cpuctrl.calls, which is not loaded, so that the
 * kernel-ABI check reads it there as it reads the others from their SWIs
 * (see src/internal/syscall.h). */
#define __syscall_cp_note(n) __extension__ ({ __asm__ ( \
	".pushsection .cpuctrl.calls,\"\",%%progbits\n\t.word %c0\n\t.popsection" : : "i"(n) ); })

#define SYSCALL_FADVISE_6_ARG

#define SYSCALL_IPC_BROKEN_MODE
