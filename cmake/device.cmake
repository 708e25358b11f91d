# Device build settings: dietlibc for the C library, compiler helpers for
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
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/dietlibc.sh ${CMAKE_CURRENT_LIST_DIR}/dietlibc.patch
             ${CMAKE_CURRENT_LIST_DIR}/libm.sh ${CMAKE_CURRENT_LIST_DIR}/musl.sh ${CMAKE_CURRENT_LIST_DIR}/libgcc.sh
             ${CMAKE_CURRENT_LIST_DIR}/libstdcxx.sh ${CMAKE_CURRENT_LIST_DIR}/libstdcxx.patch
             ${CMAKE_CURRENT_LIST_DIR}/libunwind.patch ${CMAKE_CURRENT_LIST_DIR}/gcc.sh
             ${CMAKE_CURRENT_LIST_DIR}/apt-fetch.sh)
set(DIETLIBC_DIR ${CMAKE_BINARY_DIR}/dietlibc)
message(STATUS "Building dietlibc for ARMv4T, ABI ${CPUCTRL_DEVICE_ABI}, in ${DIETLIBC_DIR}")
cpuctrl_device_run(dietlibc ${CMAKE_CURRENT_LIST_DIR}/dietlibc.sh ${CMAKE_BINARY_DIR} ${CPUCTRL_DEVICE_ABI}
                   ${CPUCTRL_DOWNLOAD_DIR})
# The SDK's maths library (this project's own programs use none).
set(DEVICE_LIBM ${CMAKE_BINARY_DIR}/libm/libm.a)
cpuctrl_device_run("The maths library" ${CMAKE_CURRENT_LIST_DIR}/libm.sh ${CMAKE_BINARY_DIR} ${CPUCTRL_DEVICE_ABI}
                   ${CPUCTRL_DOWNLOAD_DIR})

# The compiler's helpers, built from GCC's source for this ABI.
cpuctrl_device_run("The compiler's helper library" ${CMAKE_CURRENT_LIST_DIR}/libgcc.sh ${CMAKE_BINARY_DIR}
                   ${CPUCTRL_DEVICE_ABI} ${CPUCTRL_DOWNLOAD_DIR})
set(DEVICE_LIBGCC ${CMAKE_BINARY_DIR}/libgcc/libgcc.a)
# The SDK's C++ library, on all of the above (kept in the download cache).
cpuctrl_device_run("The C++ library" ${CMAKE_CURRENT_LIST_DIR}/libstdcxx.sh ${CMAKE_BINARY_DIR}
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
# no floating point and no long long, and link the dietlibc whose printf
# lacks them (half the size of cpuclock); the SDK has the whole one.
set(device_libs "-Wl,--start-group \"${DIETLIBC_DIR}/bin-arm/dietlibc-small.a\" \"${DEVICE_LIBGCC}\" -Wl,--end-group")
set(CMAKE_C_STANDARD_LIBRARIES ${device_libs})
set(CMAKE_CXX_STANDARD_LIBRARIES ${device_libs})

# Every binary and the library are checked as they are built, and a build
# that holds an instruction the ARM920T lacks, or asks the handheld's kernel
# for what it does not have, fails.
set(cpuctrl_checks ${CMAKE_CURRENT_LIST_DIR}/../tests/checks)
function(cpuctrl_device_check target file)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${cpuctrl_checks}/armv4t_check.sh ${file}
    COMMAND ${cpuctrl_checks}/kernel_abi_check.sh ${CPUCTRL_ABI_CHECK} ${file}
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

# ---- The device SDK -------------------------------------------------------
# An install is a prefix that builds programs for the handheld with nothing
# but Debian's cross compiler: the library, its header, its CMake package,
# and a pkg-config file that carries every flag; in sysroot/, what every
# program for the handheld is built on, dietlibc as built here (headers in
# sysroot/include, sysroot/lib/libc.a and start.o) and the compiler helpers
# for this ABI (sysroot/lib/libgcc.a); and a CMake toolchain file for
# programs. The maths library (sysroot/lib/libm.a) is in every program's
# link, so that <math.h> works with and without -lm, and -lm finds it
# first, never the build machine's. It goes into a prefix of its own unless
# told otherwise, never the host's default.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX ${CMAKE_BINARY_DIR}/sdk CACHE PATH "Where the device SDK is installed" FORCE)
endif()
install(DIRECTORY ${DIETLIBC_DIR}/include/ DESTINATION sysroot/include PATTERN math.h EXCLUDE)
install(FILES ${CMAKE_BINARY_DIR}/libm/include/math.h DESTINATION sysroot/include)
install(FILES ${DIETLIBC_DIR}/bin-arm/dietlibc.a DESTINATION sysroot/lib RENAME libc.a)
install(FILES ${DIETLIBC_DIR}/bin-arm/start.o DESTINATION sysroot/lib)
install(FILES ${DEVICE_LIBGCC} ${CMAKE_BINARY_DIR}/libgcc/libgcc_eh.a ${DEVICE_LIBM}
              ${DEVICE_LIBSTDCXX}/lib/libstdc++.a ${DEVICE_LIBSTDCXX}/lib/libsupc++.a DESTINATION sysroot/lib)
install(DIRECTORY ${DEVICE_LIBSTDCXX}/include/c++ DESTINATION sysroot/include)

string(JOIN " " CPUCTRL_SDK_FLAGS ${CPUCTRL_DEVICE_FLAGS} -fno-stack-protector)
set(CPUCTRL_SDK_TOOLCHAIN ${CMAKE_INSTALL_DATADIR}/cpuctrl/device-toolchain.cmake)
file(RELATIVE_PATH CPUCTRL_SDK_UP "/${CMAKE_INSTALL_DATADIR}/cpuctrl" "/")
configure_file(${CMAKE_CURRENT_LIST_DIR}/sdk-toolchain.cmake.in ${CMAKE_BINARY_DIR}/device-toolchain.cmake @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/device-toolchain.cmake DESTINATION ${CMAKE_INSTALL_DATADIR}/cpuctrl)

# The pkg-config file's flags (see lib/CMakeLists.txt), for C and C++ alike
# (the C++ library's C headers hand a C program on to the C library's).
# pkg-config escapes the spaces of the SDK's path in -I, -L and --sysroot
# flags, but not always in a path joined to -isystem: so the system
# headers are named within the sysroot ("=" is the sysroot), and every
# library and start.o are found through -L.
set(CPUCTRL_PC_CFLAGS "${CPUCTRL_SDK_FLAGS} -fno-gnu-unique -nostdinc --sysroot=\${prefix}/sysroot -I\${includedir} \
-isystem=/include/c++ -isystem=/include/c++/arm-linux-gnueabi -isystem=/include")
set(CPUCTRL_PC_LIBS "${CPUCTRL_SDK_FLAGS} -static -nostdlib -L\${libdir} -lcpuctrl -L\${prefix}/sysroot/lib -l:start.o \
-Wl,--start-group -lstdc++ -lc -lm -lgcc -lgcc_eh -Wl,--end-group -Wl,-z,noexecstack -Wl,--gc-sections")
