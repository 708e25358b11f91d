# The handheld as shipped: its kernel predates the ARM EABI and runs only
# old-ABI binaries, whose system calls are numbered in the SWI instruction.
set(CPUCTRL_DEVICE_ABI oabi)
include(${CMAKE_CURRENT_LIST_DIR}/device-toolchain-common.cmake)
