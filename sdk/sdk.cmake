# The device SDK's own compiler entries and tools, in the SDK's bin/ under a
# target name of its own, as cross toolchains ship them: gcc, g++ and cpp on
# Debian's arm-linux-gnueabi compilers with the SDK's specs, binutils under
# the same name, pkg-config that sees the SDK alone, the runner on the
# emulated core with the chip's power-on registers, and gdb with libstdc++'s
# pretty-printers; with a CMake toolchain file and a Meson cross file that
# use them. Included by device.cmake, after the SDK's libraries.
# The target name is the ABI's (cmake/abi.cmake).
if(CPUCTRL_DEVICE_ABI STREQUAL "oabi")
  # The old ABI's libraries are ARM code built without Thumb interworking,
  # so its specs refuse Thumb code (the EABI SDK takes it).
  set(CPUCTRL_SDK_THUMB "
# The old ABI's libraries are ARM code built without Thumb interworking.
*cc1:
+ %{mthumb:%e${CPUCTRL_SDK_TARGET}: the old ABI's libraries are ARM code without Thumb interworking: \
build with -marm, or with the EABI SDK for Thumb code}")
endif()
string(JOIN " " CPUCTRL_SDK_FLAGS ${CPUCTRL_DEVICE_FLAGS} -fno-stack-protector)
set(sdk_in ${CMAKE_CURRENT_LIST_DIR})
set(sdk_out ${CMAKE_BINARY_DIR}/sdk-files)

# sdk_entry TOOL TEMPLATE: bin/TARGET-TOOL, from TEMPLATE.in.
set(sdk_bin "")
function(sdk_entry TOOL template)
  configure_file(${sdk_in}/${template}.in ${sdk_out}/${CPUCTRL_SDK_TARGET}-${TOOL} @ONLY)
  set(sdk_bin ${sdk_bin} ${sdk_out}/${CPUCTRL_SDK_TARGET}-${TOOL} PARENT_SCOPE)
endfunction()
foreach(tool gcc g++ cpp)
  sdk_entry(${tool} compiler)
endforeach()
foreach(tool addr2line ar as c++filt ld nm objcopy objdump ranlib readelf size strings strip)
  sdk_entry(${tool} binutils)
endforeach()
foreach(tool pkg-config run gdb)
  sdk_entry(${tool} ${tool})
endforeach()
configure_file(${sdk_in}/link-error.in ${sdk_out}/link-error @ONLY)
configure_file(${sdk_in}/sdk.specs.in ${sdk_out}/sdk.specs @ONLY)
install(PROGRAMS ${sdk_bin} DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${sdk_out}/link-error DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/cpuctrl)

set(CPUCTRL_SDK_TOOLCHAIN ${CMAKE_INSTALL_DATADIR}/cpuctrl/device-toolchain.cmake)
set(CPUCTRL_SDK_MESON ${CMAKE_INSTALL_DATADIR}/cpuctrl/meson-cross.ini)
file(RELATIVE_PATH CPUCTRL_SDK_UP "/${CMAKE_INSTALL_DATADIR}/cpuctrl" "/")
string(REGEX REPLACE "/$" "" CPUCTRL_SDK_UP "${CPUCTRL_SDK_UP}")
configure_file(${sdk_in}/toolchain.cmake.in ${sdk_out}/device-toolchain.cmake @ONLY)
configure_file(${sdk_in}/meson-cross.ini.in ${sdk_out}/meson-cross.ini @ONLY)

# The simulated chip's own tool (sim/simchip.cpp), built for the build
# machine, with which the runner lays out a chip at power-on and lets its
# PLLs settle: the one implementation of that rule, which scripts/sim and
# the tests use too. Paths are left out of it, so that every build makes the
# same bytes.
find_program(CPUCTRL_HOST_CXX NAMES g++ c++ REQUIRED)
set(simchip_sources ${PROJECT_SOURCE_DIR}/sim/simchip.cpp ${PROJECT_SOURCE_DIR}/sim/image.cpp)
file(GLOB simchip_headers ${PROJECT_SOURCE_DIR}/sim/*.hpp ${PROJECT_SOURCE_DIR}/lib/*.hpp)
add_custom_command(OUTPUT ${sdk_out}/simchip
  COMMAND ${CPUCTRL_HOST_CXX} -std=c++20 -O2 -s -D_FILE_OFFSET_BITS=64 -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
          -I${PROJECT_SOURCE_DIR}/sim -I${PROJECT_SOURCE_DIR}/lib ${simchip_sources} -o ${sdk_out}/simchip
  DEPENDS ${simchip_sources} ${simchip_headers}
  VERBATIM)
# The runner's supervisor (supervise.c), which passes signals on to the
# emulator and ends as the program does, and the wrapper of --wrap
# (wrapped.c), for the build machine too.
find_program(CPUCTRL_HOST_CC NAMES gcc cc REQUIRED)
foreach(helper supervise wrapped)
  add_custom_command(OUTPUT ${sdk_out}/${helper}
    COMMAND ${CPUCTRL_HOST_CC} -std=c11 -O2 -s -Wall -Wextra -Werror ${sdk_in}/${helper}.c -o ${sdk_out}/${helper}
    DEPENDS ${sdk_in}/${helper}.c
    VERBATIM)
endforeach()
add_custom_target(sdk_simchip ALL DEPENDS ${sdk_out}/simchip ${sdk_out}/supervise ${sdk_out}/wrapped)
install(PROGRAMS ${sdk_out}/simchip ${sdk_out}/supervise ${sdk_out}/wrapped
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/cpuctrl)
install(FILES ${sdk_in}/config.site DESTINATION ${CMAKE_INSTALL_DATADIR})
install(FILES ${sdk_out}/sdk.specs ${sdk_out}/device-toolchain.cmake ${sdk_in}/device-static.cmake
              ${sdk_out}/meson-cross.ini ${sdk_in}/gdbinit.py
        DESTINATION ${CMAKE_INSTALL_DATADIR}/cpuctrl)
# libstdc++'s pretty-printers, from the source it is built from.
install(DIRECTORY ${DEVICE_LIBSTDCXX}/src/libstdc++-v3/python/libstdcxx DESTINATION ${CMAKE_INSTALL_DATADIR}/gcc/python
        FILES_MATCHING PATTERN "*.py")

# The pkg-config file (see lib/CMakeLists.txt) gives what the library
# itself needs: the SDK's entries find its header and library as their own.
set(CPUCTRL_PC_CFLAGS "")
set(CPUCTRL_PC_LIBS "-lcpuctrl")
