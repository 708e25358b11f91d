@ What the kernel offers an old-ABI program beyond its system calls, tried
@ without a C library:
@   1. the ARM-private set_tls call (SWI 0x9f0005): the handheld's kernel
@      has none and answers -ENOSYS;
@   2. the user helper at 0xffff0fe0 (get_tls): the handheld's kernel maps
@      none, so the call dies with SIGILL.
@ Each step says what it found on standard output; the probe exits 0 when
@ both worked, as they do under qemu's user-mode emulator.
	.syntax	unified
	.arm
	.text
	.global	_start

	.equ	SYS_exit,  0x900001
	.equ	SYS_write, 0x900004
	.equ	SET_TLS,   0x9f0005
	.equ	ENOSYS,    38
	.equ	TLS_VALUE, 0x5a5a0f0f

	@ say LABEL: writes the string at LABEL (its length in the word before)
	.macro	say label
	ldr	r1, =\label
	ldr	r2, [r1, #-4]
	mov	r0, #1
	swi	SYS_write
	.endm

_start:
	ldr	r0, =TLS_VALUE
	swi	SET_TLS
	cmn	r0, #ENOSYS
	beq	1f
	cmp	r0, #0
	bne	2f
	say	tls_set
	b	3f
1:	say	tls_enosys
	b	3f
2:	say	tls_other
3:	say	calling
	mov	lr, pc
	ldr	pc, =0xffff0fe0
	ldr	r1, =TLS_VALUE
	cmp	r0, r1
	bne	4f
	say	helper_ok
	mov	r0, #0
	swi	SYS_exit
4:	say	helper_other
	mov	r0, #1
	swi	SYS_exit

	.macro	message label, text
	.balign	4
	.word	9f - \label
\label:	.ascii	"\text"
9:
	.endm

	.section .rodata
	message	tls_set, "set_tls: done\n"
	message	tls_enosys, "set_tls: ENOSYS\n"
	message	tls_other, "set_tls: another error\n"
	message	calling, "calling the helper at 0xffff0fe0\n"
	message	helper_ok, "the helper returned the thread pointer\n"
	message	helper_other, "the helper returned something else\n"
