# The handheld's core under a kernel that runs EABI binaries only.
set(CPUCTRL_DEVICE_ABI aapcs-linux)
include(${CMAKE_CURRENT_LIST_DIR}/device-toolchain-common.cmake)
