# Device build settings: dietlibc for the C library, libgcc's ARMv4T
# multilib for the compiler helpers, nothing of the C++ runtime, and small
# stripped static binaries.

set(DIETLIBC_DIR ${CMAKE_BINARY_DIR}/dietlibc)
message(STATUS "Building dietlibc for ARMv4T in ${DIETLIBC_DIR}")
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/dietlibc.sh ${CMAKE_BINARY_DIR}
                RESULT_VARIABLE dietlibc_result)
if(NOT dietlibc_result EQUAL 0)
  message(FATAL_ERROR "dietlibc could not be built for the device")
endif()

# The default multilib of the bare-metal ARM compiler is ARMv4T, ARM state,
# soft float: its libgcc holds __aeabi_uidiv and friends for this core.
find_program(ARM_EABI_GCC arm-none-eabi-gcc REQUIRED)
execute_process(COMMAND ${ARM_EABI_GCC} -print-libgcc-file-name OUTPUT_VARIABLE ARMV4T_LIBGCC
                OUTPUT_STRIP_TRAILING_WHITESPACE)

add_compile_options(
  -Os -ffunction-sections -fdata-sections -fno-stack-protector
  -fno-asynchronous-unwind-tables -fno-unwind-tables
  -nostdinc -isystem ${DIETLIBC_DIR}/include
  $<$<COMPILE_LANGUAGE:CXX>:-nostdinc++> $<$<COMPILE_LANGUAGE:CXX>:-fno-threadsafe-statics>)

# libgcc's objects of the bare-metal compiler use short enums and carry no
# stack note; neither matters to the helpers that are linked in.
add_link_options(-static -nostdlib -Wl,--gc-sections -Wl,-z,noexecstack -Wl,--no-enum-size-warning
                 ${DIETLIBC_DIR}/bin-arm/start.o)
set(device_libs "-Wl,--start-group ${DIETLIBC_DIR}/bin-arm/dietlibc.a ${ARMV4T_LIBGCC} -Wl,--end-group")
set(CMAKE_C_STANDARD_LIBRARIES ${device_libs})
set(CMAKE_CXX_STANDARD_LIBRARIES ${device_libs})

# dietlibc's <sys/cdefs.h> defines `inline` away in strict ISO mode when the
# C standard is older than C99, which is how it sees any strict C++.
set(CMAKE_CXX_EXTENSIONS ON)

# What goes onto the SD card is stripped; NAME.full keeps the symbols (and
# the ARM/data mapping symbols that a disassembly needs) for the checks.
function(cpuctrl_device_strip target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.full
    COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
