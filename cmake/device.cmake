# Device build settings: dietlibc for the C library of this project's own
# programs (musl for the SDK's), compiler helpers for
# ARMv4T and the chosen ABI, nothing of the C++ runtime in this project's
# own programs (the SDK has the C++ library), and small stripped static
# binaries.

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

# The C library, maths library and helpers are built as the build is
# configured, and configured again when what they are built from changes.
set(cpuctrl_runtimes ${PROJECT_SOURCE_DIR}/runtimes)
file(GLOB_RECURSE cpuctrl_runtime_inputs CONFIGURE_DEPENDS ${cpuctrl_runtimes}/*)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${cpuctrl_runtime_inputs}
             ${PROJECT_SOURCE_DIR}/scripts/lib/fetch.sh ${PROJECT_SOURCE_DIR}/checks/cxx_config_check.sh)
set(DIETLIBC_DIR ${CMAKE_BINARY_DIR}/dietlibc)
message(STATUS "Building dietlibc for ARMv4T, ABI ${CPUCTRL_DEVICE_ABI}, in ${DIETLIBC_DIR}")
cpuctrl_device_run(dietlibc ${cpuctrl_runtimes}/dietlibc/build.sh ${CMAKE_BINARY_DIR} ${CPUCTRL_DEVICE_ABI}
                   ${CPUCTRL_DOWNLOAD_DIR})
# The SDK's C library, with its maths library: musl.
set(MUSL_DIR ${CMAKE_BINARY_DIR}/musl)
message(STATUS "Building musl for ARMv4T, ABI ${CPUCTRL_DEVICE_ABI}, in ${MUSL_DIR}")
cpuctrl_device_run("The SDK's C library" ${cpuctrl_runtimes}/musl/build.sh ${CMAKE_BINARY_DIR}
                   ${CPUCTRL_DEVICE_ABI} ${CPUCTRL_DOWNLOAD_DIR})

# Linux's user-space API headers, for the SDK (kept in the download cache).
cpuctrl_device_run("The kernel's headers" ${cpuctrl_runtimes}/linux/headers.sh ${CMAKE_BINARY_DIR}
                   ${CPUCTRL_DOWNLOAD_DIR})
set(LINUX_HEADERS_DIR ${CMAKE_BINARY_DIR}/linux-headers)

# The compiler's helpers, built from GCC's source for this ABI.
cpuctrl_device_run("The compiler's helper library" ${cpuctrl_runtimes}/gcc/libgcc.sh ${CMAKE_BINARY_DIR}
                   ${CPUCTRL_DEVICE_ABI} ${CPUCTRL_DOWNLOAD_DIR})
set(DEVICE_LIBGCC ${CMAKE_BINARY_DIR}/libgcc/libgcc.a)
# The SDK's C++ library, on all of the above (kept in the download cache).
cpuctrl_device_run("The C++ library" ${cpuctrl_runtimes}/gcc/libstdcxx.sh ${CMAKE_BINARY_DIR}
                   ${CPUCTRL_DEVICE_ABI} ${CPUCTRL_DOWNLOAD_DIR})
set(DEVICE_LIBSTDCXX ${CMAKE_BINARY_DIR}/libstdcxx)

# The one build that maps the real /dev/mem (see cpuctrl_init()).
add_compile_definitions(CPUCTRL_HANDHELD)

add_compile_options(
  -Os -ffunction-sections -fdata-sections -fno-stack-protector
  -fno-asynchronous-unwind-tables -fno-unwind-tables
  -nostdinc -isystem ${DIETLIBC_DIR}/include
  $<$<COMPILE_LANGUAGE:CXX>:-nostdinc++> $<$<COMPILE_LANGUAGE:CXX>:-fno-threadsafe-statics>)

# Nothing reads a build ID on the handheld.
add_link_options(-static -nostdlib -Wl,--gc-sections -Wl,-z,noexecstack -Wl,--build-id=none
                 ${DIETLIBC_DIR}/bin-arm/start.o)
# These go into the link line as they stand: quoted for the shell, so that
# the build tree's path may hold spaces. This project's own programs print
# no floating point and no long long, and their dietlibc's printf has
# neither (half the size of cpuclock).
set(device_libs "-Wl,--start-group \"${DIETLIBC_DIR}/bin-arm/dietlibc.a\" \"${DEVICE_LIBGCC}\" -Wl,--end-group")
set(CMAKE_C_STANDARD_LIBRARIES ${device_libs})
set(CMAKE_CXX_STANDARD_LIBRARIES ${device_libs})

# Every binary and the library are checked as they are built, and a build
# that holds an instruction the ARM920T lacks, or asks the handheld's kernel
# for what it does not have, fails.
set(cpuctrl_checks ${PROJECT_SOURCE_DIR}/checks)
function(cpuctrl_device_check target file)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${cpuctrl_checks}/armv4t_check.sh ${file}
    COMMAND ${cpuctrl_checks}/kernel_abi_check.sh ${CPUCTRL_DEVICE_ABI} ${file}
    ${ARGN}
    VERBATIM)
endfunction()

# The library asks the program only for what every C library provides.
function(cpuctrl_device_library target)
  cpuctrl_device_check(${target} $<TARGET_FILE:${target}>
    COMMAND ${cpuctrl_checks}/imports_check.sh ${CMAKE_NM} $<TARGET_FILE:${target}>
            ${cpuctrl_checks}/device-library-imports.txt)
endfunction()

# What goes onto the SD card is stripped, of the compiler's .comment too;
# NAME.full keeps the symbols (and the ARM/data mapping symbols that a
# disassembly needs) for the checks.
function(cpuctrl_device_binary target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.full
    COMMAND ${CMAKE_STRIP} --strip-all --remove-section=.comment $<TARGET_FILE:${target}>
    VERBATIM)
  cpuctrl_device_check(${target} $<TARGET_FILE:${target}>.full)
endfunction()

# The runtimes that the programs here and the SDK's are made of, checked
# each on its own when it changes, so that a change of the C library does
# not check the C++ library again.
# The tools' C library has one thread and no thread pointer: r9 is its own.
set(cpuctrl_tools_runtime_files ${DIETLIBC_DIR}/bin-arm/dietlibc.a ${DIETLIBC_DIR}/bin-arm/start.o)
set(cpuctrl_sdk_runtime_files
    ${MUSL_DIR}/lib/libc.a ${MUSL_DIR}/lib/crt1.o ${MUSL_DIR}/lib/crti.o ${MUSL_DIR}/lib/crtn.o ${DEVICE_LIBGCC}
    ${CMAKE_BINARY_DIR}/libgcc/libgcc_eh.a ${DEVICE_LIBSTDCXX}/lib/libstdc++.a ${DEVICE_LIBSTDCXX}/lib/libsupc++.a)
set(cpuctrl_runtimes_checked "")
foreach(file IN LISTS cpuctrl_tools_runtime_files cpuctrl_sdk_runtime_files)
  set(thread_pointer "")
  if(file IN_LIST cpuctrl_tools_runtime_files)
    set(thread_pointer --no-thread-pointer)
  endif()
  file(RELATIVE_PATH checked ${CMAKE_BINARY_DIR} ${file})
  string(REPLACE "/" "_" checked "${checked}")
  set(checked ${CMAKE_BINARY_DIR}/runtimes-checked/${checked})
  add_custom_command(OUTPUT ${checked}
    COMMAND ${cpuctrl_checks}/armv4t_check.sh ${file}
    COMMAND ${cpuctrl_checks}/kernel_abi_check.sh ${thread_pointer} ${CPUCTRL_DEVICE_ABI} ${file}
    COMMAND ${CMAKE_COMMAND} -E touch ${checked}
    DEPENDS ${file} ${cpuctrl_checks}/armv4t_check.sh ${cpuctrl_checks}/kernel_abi_check.sh
            ${cpuctrl_checks}/r9_writes.awk ${PROJECT_SOURCE_DIR}/scripts/lib/abi.sh
    VERBATIM)
  list(APPEND cpuctrl_runtimes_checked ${checked})
endforeach()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/runtimes-checked)
add_custom_target(runtimes_checked ALL DEPENDS ${cpuctrl_runtimes_checked})

# ---- The device SDK -------------------------------------------------------
# An install is a prefix that builds programs for the handheld with nothing
# but Debian's cross compiler: the library, its header, its CMake package,
# and a pkg-config file; in sysroot/, what every
# program for the handheld is built on, musl as built here (headers in
# sysroot/include, sysroot/lib/libc.a with the maths library in it, and the
# start files crt1.o, crti.o and crtn.o), the compiler helpers for this ABI
# (sysroot/lib/libgcc.a, libgcc_eh.a), the C++ library and Linux's headers
# (sysroot/include/linux, asm, sound, ...); and the compiler
# entries and tools that build programs with them (sdk/sdk.cmake). musl's
# empty libm.a, libpthread.a, librt.a and the like stand beside libc.a, so
# that -lm and the others find them, never the build machine's. It goes
# into a prefix of its own unless told otherwise, never the host's default.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX ${CMAKE_BINARY_DIR}/sdk CACHE PATH "Where the device SDK is installed" FORCE)
endif()
install(DIRECTORY ${MUSL_DIR}/include/ DESTINATION sysroot/include)
install(DIRECTORY ${MUSL_DIR}/lib/ DESTINATION sysroot/lib)
install(FILES ${DEVICE_LIBGCC} ${CMAKE_BINARY_DIR}/libgcc/libgcc_eh.a
              ${DEVICE_LIBSTDCXX}/lib/libstdc++.a ${DEVICE_LIBSTDCXX}/lib/libsupc++.a DESTINATION sysroot/lib)
install(DIRECTORY ${DEVICE_LIBSTDCXX}/include/c++ DESTINATION sysroot/include)
install(DIRECTORY ${LINUX_HEADERS_DIR}/include/ DESTINATION sysroot/include)

include(${PROJECT_SOURCE_DIR}/sdk/sdk.cmake)
