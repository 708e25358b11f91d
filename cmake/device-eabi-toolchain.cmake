# The handheld's core under a kernel that runs EABI binaries only.
set(CPUCTRL_DEVICE_ABI eabi)
include(${CMAKE_CURRENT_LIST_DIR}/device-toolchain-common.cmake)
