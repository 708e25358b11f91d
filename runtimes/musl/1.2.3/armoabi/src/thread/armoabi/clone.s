.syntax unified
.text
.global __clone
.hidden __clone
.type   __clone,%function
@ The old ABI: clone (120) and exit (1), numbered in the SWI.
__clone:
	stmfd sp!,{r4,r5,r6,r7}
	mov r6,r3
	mov r5,r0
	mov r0,r2
	and r1,r1,#-16
	ldr r2,[sp,#16]
	ldr r3,[sp,#20]
	ldr r4,[sp,#24]
	@ Without CLONE_SETTLS the child keeps this thread's pointer (a
	@ vfork'd child runs on its parent's thread).
	tst r0,#0x80000
	moveq r3,r9
	swi 0x900078
	tst r0,r0
	beq 1f
	ldmfd sp!,{r4,r5,r6,r7}
	bx lr

	@ The child: its thread pointer in r9. Its call frame information
	@ leaves the return address undefined: the thread's outermost frame,
	@ where a debugger's backtrace ends.
1:	.cfi_startproc
	.cfi_undefined lr
	mov r9,r3
	mov r0,r6
	bl 3f
2:	swi 0x900001
	b 2b
	.cfi_endproc

3:	bx r5
