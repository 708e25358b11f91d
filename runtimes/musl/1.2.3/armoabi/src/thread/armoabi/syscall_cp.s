.syntax unified
.global __cp_begin
.hidden __cp_begin
.global __cp_end
.hidden __cp_end
.global __cp_cancel
.hidden __cp_cancel
.hidden __cancel
.global __syscall_cp_asm
.hidden __syscall_cp_asm
.type __syscall_cp_asm,%function
__syscall_cp_asm:
	mov ip,sp
	stmfd sp!,{r4,r5,r6,r7}
__cp_begin:
	ldr r0,[r0]
	cmp r0,#0
	bne __cp_cancel
	@ The old ABI's indirect call (113): the number, with the SWI's
	@ base as 2.4 wants it, in r0, the arguments in r1..r6.
	orr r0,r1,#0x900000
	mov r1,r2
	mov r2,r3
	ldmfd ip,{r3,r4,r5,r6}
	swi 0x900071
__cp_end:
	ldmfd sp!,{r4,r5,r6,r7}
	bx lr
__cp_cancel:
	ldmfd sp!,{r4,r5,r6,r7}
	b __cancel
