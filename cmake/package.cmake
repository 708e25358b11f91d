# Release archives of a device build, made by CPack
# (cmake --build build/device --target package) into packages/:
#   cpuctrl-VERSION-handheld-ABI.tar.xz
#       cpuclock and clockinfo, their manual pages, README.txt (copying
#       cpuclock to the SD card and running it), LICENSE, NOTICE and the
#       licence texts of what the programs contain (licences/)
#   cpuctrl-VERSION-sdk-ABI.tar.xz
#       the device SDK: the installed prefix, with the same licence files
#       in share/doc/cpuctrl
#   SHA256SUMS
# ABI is oldabi or eabi. Two builds of one commit give byte-identical
# archives: every time in them is the commit's (SOURCE_DATE_EPOCH, when
# set, wins), entries are in a fixed order, owned by 0, with fixed modes.

# What the notice names: the exact sources of dietlibc and of the compiler
# helpers, and their licence texts.
file(STRINGS ${DIETLIBC_DIR}/.source dietlibc_source LIMIT_COUNT 1)
separate_arguments(dietlibc_source)
list(GET dietlibc_source 0 CPUCTRL_DIETLIBC_TARBALL)
list(GET dietlibc_source 1 CPUCTRL_DIETLIBC_SHA256)
set(cpuctrl_licence_texts "${DIETLIBC_DIR}/COPYING=dietlibc-COPYING")
if(CPUCTRL_DEVICE_ABI STREQUAL "apcs-gnu")
  set(libgcc_dir ${CMAKE_BINARY_DIR}/libgcc-oldabi)
  file(STRINGS ${libgcc_dir}/.source gcc_source LIMIT_COUNT 1)
  separate_arguments(gcc_source)
  list(GET gcc_source 0 gcc_tarball)
  list(GET gcc_source 1 gcc_sha256)
  set(CPUCTRL_LIBGCC_SOURCE "Debian's gcc-12-source package: the GCC tarball inside it,
       ${gcc_tarball}
       SHA-256 ${gcc_sha256}
     its libgcc/config/arm/lib1funcs.S (which includes ieee754-df.S,
     ieee754-sf.S and bpabi.S beside it), assembled as this project's
     cmake/libgcc-oldabi.sh does.")
  set(CPUCTRL_LIBGCC_LICENCES "licences/gcc-COPYING3 and licences/gcc-COPYING.RUNTIME")
  list(APPEND cpuctrl_licence_texts "${libgcc_dir}/src/COPYING3=gcc-COPYING3"
       "${libgcc_dir}/src/COPYING.RUNTIME=gcc-COPYING.RUNTIME")
else()
  execute_process(COMMAND dpkg-query -W -f=\${Version} gcc-arm-none-eabi OUTPUT_VARIABLE arm_none_eabi_version)
  set(CPUCTRL_LIBGCC_SOURCE "Debian's gcc-arm-none-eabi package, version ${arm_none_eabi_version}
     (from the source package of the same name): its default multilib's
     libgcc.a, as it stands.")
  set(CPUCTRL_LIBGCC_LICENCES "licences/gcc-arm-none-eabi-copyright (Debian's record of its licences)")
  list(APPEND cpuctrl_licence_texts "/usr/share/doc/gcc-arm-none-eabi/copyright=gcc-arm-none-eabi-copyright")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/NOTICE.in ${CMAKE_BINARY_DIR}/NOTICE @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/README-handheld.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY)

# cpuctrl_licence_files DESTINATION [INSTALL OPTIONS...]: LICENSE, NOTICE and
# licences/ into DESTINATION.
function(cpuctrl_licence_files destination)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/NOTICE DESTINATION ${destination} ${ARGN})
  foreach(text IN LISTS cpuctrl_licence_texts)
    string(REPLACE "=" ";" text ${text})
    list(GET text 0 from)
    list(GET text 1 name)
    install(FILES ${from} DESTINATION ${destination}/licences RENAME ${name} ${ARGN})
  endforeach()
endfunction()

# The SDK (the default component) carries them in its documentation folder;
# the handheld archive, a component that a plain install leaves out, holds
# only what goes onto the SD card and beside it.
cpuctrl_licence_files(${CMAKE_INSTALL_DOCDIR})
cpuctrl_licence_files(. COMPONENT handheld EXCLUDE_FROM_ALL)
install(PROGRAMS $<TARGET_FILE:cpuclock> $<TARGET_FILE:clockinfo> DESTINATION . COMPONENT handheld EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/man/cpuclock.1 ${PROJECT_SOURCE_DIR}/man/clockinfo.1 ${CMAKE_BINARY_DIR}/README.txt
        DESTINATION . COMPONENT handheld EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR TXZ)
set(CPACK_PACKAGE_NAME cpuctrl)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# Both archives unpack into cpuctrl-VERSION-ABI/.
set(CPACK_PACKAGE_FILE_NAME cpuctrl-${PROJECT_VERSION}-${CPUCTRL_ABI_TAG})
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENTS_ALL handheld sdk)
set(CPACK_ARCHIVE_HANDHELD_FILE_NAME cpuctrl-${PROJECT_VERSION}-handheld-${CPUCTRL_ABI_TAG})
set(CPACK_ARCHIVE_SDK_FILE_NAME cpuctrl-${PROJECT_VERSION}-sdk-${CPUCTRL_ABI_TAG})
set(CPACK_CPUCTRL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-stage.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-finish.cmake)
include(CPack)
