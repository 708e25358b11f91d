# The handheld: an ARM920T (ARMv4T) running Linux, soft float, static
# binaries on dietlibc, for the ABI that CPUCTRL_DEVICE_ABI names
# (scripts/lib/abi.sh): oabi, the handheld as shipped, whose kernel
# predates the ARM EABI and runs only old-ABI binaries (system calls
# numbered in the SWI instruction), or eabi, for a kernel that runs EABI
# binaries only. The presets oabi and eabi set it by their names. Debian's
# armel compilers default to ARMv5TE and EABI, so the architecture and the
# ABI are forced here for every file.
set(CMAKE_SYSTEM_NAME Linux)
# The compiler checks' own projects read this file too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CPUCTRL_DEVICE_ABI)
set(CMAKE_SYSTEM_PROCESSOR armv4t)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

# The core, the ABI and the float settings, for every compile and link of
# every target: as compile and link options they come after whatever
# CMAKE_C_FLAGS or CMAKE_CXX_FLAGS a build is given, which can add to them
# but not replace them.
include(${CMAKE_CURRENT_LIST_DIR}/abi.cmake)
add_compile_options(${CPUCTRL_DEVICE_FLAGS})
add_link_options(${CPUCTRL_DEVICE_FLAGS})

# The C library is built by the project itself, after the compiler checks:
# those only compile.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
