# The handheld: an ARM920T (ARMv4T) running Linux, soft float, static
# binaries on dietlibc, for the ABI that CPUCTRL_DEVICE_ABI names (GCC's
# -mabi). Debian's armel compilers default to ARMv5TE and EABI, so the
# architecture and the ABI are forced here for every file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv4t)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

set(CMAKE_C_FLAGS_INIT "-mabi=${CPUCTRL_DEVICE_ABI} -march=armv4t -marm -mfloat-abi=soft")
set(CMAKE_CXX_FLAGS_INIT "-mabi=${CPUCTRL_DEVICE_ABI} -march=armv4t -marm -mfloat-abi=soft")

# The C library is built by the project itself, after the compiler checks:
# those only compile.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
