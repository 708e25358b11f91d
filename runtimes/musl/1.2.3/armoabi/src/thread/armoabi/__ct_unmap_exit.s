.syntax unified
.text
@ A clone'd thread's exit (see __clone_threads.c), using no stack: munmap
@ (91) of r0 and r1 where r1 is not 0, then 0 stored at r2, which gives
@ back the lock that the thread held, then exit (1). The old ABI numbers
@ the call in the SWI.
.global __ct_unmap_exit
.hidden __ct_unmap_exit
.type   __ct_unmap_exit,%function
__ct_unmap_exit:
	cmp r1,#0
	beq 1f
	swi 0x90005b
1:	mov r0,#0
	str r0,[r2]
2:	swi 0x900001
	b 2b
