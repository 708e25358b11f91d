# Device build settings: dietlibc for the C library, compiler helpers for
# ARMv4T and the chosen ABI, nothing of the C++ runtime, and small stripped
# static binaries.

# Downloaded sources (each checked by its SHA-256 before use) are cached in
# the user's cache folder, shared by every build and clone.
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(cpuctrl_user_cache "$ENV{XDG_CACHE_HOME}/cpuctrl")
else()
  set(cpuctrl_user_cache "$ENV{HOME}/.cache/cpuctrl")
endif()
set(CPUCTRL_DOWNLOAD_DIR ${cpuctrl_user_cache} CACHE PATH "Cache of the device build's downloaded sources")

function(cpuctrl_device_run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} could not be built for the device")
  endif()
endfunction()

set(DIETLIBC_DIR ${CMAKE_BINARY_DIR}/dietlibc)
message(STATUS "Building dietlibc for ARMv4T, ABI ${CPUCTRL_DEVICE_ABI}, in ${DIETLIBC_DIR}")
cpuctrl_device_run(dietlibc ${CMAKE_CURRENT_LIST_DIR}/dietlibc.sh ${CMAKE_BINARY_DIR} ${CPUCTRL_DEVICE_ABI}
                   ${CPUCTRL_DOWNLOAD_DIR})

if(CPUCTRL_DEVICE_ABI STREQUAL "apcs-gnu")
  # Assembled from GCC's source for the old ABI.
  cpuctrl_device_run("libgcc's division routines" ${CMAKE_CURRENT_LIST_DIR}/libgcc-oldabi.sh ${CMAKE_BINARY_DIR}
                     ${CPUCTRL_DOWNLOAD_DIR})
  set(DEVICE_LIBGCC ${CMAKE_BINARY_DIR}/libgcc-oldabi/libgcc.a)
else()
  # The default multilib of the bare-metal ARM compiler is ARMv4T, ARM
  # state, soft float, EABI: its libgcc holds __aeabi_uidiv and friends.
  find_program(ARM_EABI_GCC arm-none-eabi-gcc REQUIRED)
  execute_process(COMMAND ${ARM_EABI_GCC} -print-libgcc-file-name OUTPUT_VARIABLE DEVICE_LIBGCC
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

# The one build that maps the real /dev/mem (see cpuctrl_init()).
add_compile_definitions(CPUCTRL_HANDHELD)

add_compile_options(
  -Os -ffunction-sections -fdata-sections -fno-stack-protector
  -fno-asynchronous-unwind-tables -fno-unwind-tables
  -nostdinc -isystem ${DIETLIBC_DIR}/include
  $<$<COMPILE_LANGUAGE:CXX>:-nostdinc++> $<$<COMPILE_LANGUAGE:CXX>:-fno-threadsafe-statics>)

# libgcc's objects of the bare-metal compiler use short enums and carry no
# stack note; neither matters to the helpers that are linked in.
add_link_options(-static -nostdlib -Wl,--gc-sections -Wl,-z,noexecstack -Wl,--no-enum-size-warning
                 ${DIETLIBC_DIR}/bin-arm/start.o)
# These go into the link line as they stand: quoted for the shell, so that
# the build tree's path may hold spaces.
set(device_libs "-Wl,--start-group \"${DIETLIBC_DIR}/bin-arm/dietlibc.a\" \"${DEVICE_LIBGCC}\" -Wl,--end-group")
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
