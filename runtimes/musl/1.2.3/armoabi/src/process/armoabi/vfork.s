.syntax unified
@ The old ABI: vfork (190), numbered in the SWI.
.global vfork
.type vfork,%function
vfork:
	swi 0x9000be
	.hidden __syscall_ret
	b __syscall_ret
