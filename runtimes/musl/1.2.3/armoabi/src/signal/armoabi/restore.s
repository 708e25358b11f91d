.syntax unified

@ The old ABI: sigreturn (119) and rt_sigreturn (173), numbered in the SWI.
.global __restore
.hidden __restore
.type __restore,%function
__restore:
	swi 0x900077

.global __restore_rt
.hidden __restore_rt
.type __restore_rt,%function
__restore_rt:
	swi 0x9000ad
