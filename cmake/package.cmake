# Release archives of a device build, made by CPack
# (cmake --build build/oabi --target package) into packages/:
#   cpuctrl-VERSION-handheld-ABI.tar.xz
#       cpuclock and clockinfo, their manual pages, README.txt (copying
#       cpuclock to the SD card and running it), LICENSE, NOTICE and the
#       licence texts of what the programs contain (licences/)
#   cpuctrl-VERSION-sdk-ABI.tar.xz
#       the device SDK: the installed prefix, with the same licence files
#       in share/doc/cpuctrl
#   cpuctrl-VERSION-sources.tar.xz
#       the complete source of what the device binaries contain: this
#       project's (as built: the checkout with its uncommitted changes),
#       dietlibc's, musl's and GCC's pinned tarballs, and the files of GCC
#       that the compiler helpers and the C++ library are built from
#   NAME.sha256 beside each archive NAME, and cpuctrl-VERSION-ABI.sha256sums
#   with all three
# ABI is oabi or eabi. Two builds of one commit give byte-identical
# archives (the sources archive the same for both ABIs): every time in them is the commit's (SOURCE_DATE_EPOCH, when
# set, wins), entries are in a fixed order, owned by 0, with fixed modes.

# What the notice names: the exact sources of dietlibc, of musl and
# of the compiler helpers, and their licence texts.
file(STRINGS ${DIETLIBC_DIR}/.source dietlibc_source LIMIT_COUNT 1)
separate_arguments(dietlibc_source)
list(GET dietlibc_source 0 CPUCTRL_DIETLIBC_TARBALL)
list(GET dietlibc_source 1 CPUCTRL_DIETLIBC_SHA256)
# The licence texts, as pairs of a file and its name in licences/.
set(cpuctrl_licence_texts "${DIETLIBC_DIR}/COPYING" dietlibc-COPYING "${MUSL_DIR}/COPYRIGHT" musl-COPYRIGHT)
file(STRINGS ${MUSL_DIR}/.source musl_source LIMIT_COUNT 1)
separate_arguments(musl_source)
list(GET musl_source 0 CPUCTRL_MUSL_TARBALL)
list(GET musl_source 1 CPUCTRL_MUSL_SHA256)
set(libgcc_dir ${CMAKE_BINARY_DIR}/libgcc)
file(STRINGS ${libgcc_dir}/.source gcc_source LIMIT_COUNT 1)
separate_arguments(gcc_source)
list(GET gcc_source 0 CPUCTRL_GCC_TARBALL)
list(GET gcc_source 1 CPUCTRL_GCC_SHA256)
list(APPEND cpuctrl_licence_texts "${libgcc_dir}/src/COPYING3" gcc-COPYING3 "${libgcc_dir}/src/COPYING.RUNTIME"
     gcc-COPYING.RUNTIME)
file(STRINGS ${LINUX_HEADERS_DIR}/.source linux_source LIMIT_COUNT 1)
separate_arguments(linux_source)
list(GET linux_source 0 CPUCTRL_LINUX_DEB)
list(GET linux_source 1 CPUCTRL_LINUX_SHA256)
list(APPEND cpuctrl_licence_texts "${LINUX_HEADERS_DIR}/COPYING" linux-COPYING "${LINUX_HEADERS_DIR}/GPL-2.0"
     linux-GPL-2.0 "${LINUX_HEADERS_DIR}/Linux-syscall-note" linux-Linux-syscall-note)
# Parts of libstdc++ under licences of their own, as their source files
# state them.
set(excerpts ${CMAKE_BINARY_DIR}/licence-excerpts)
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/packaging/licence-excerpts.sh ${excerpts} ${DEVICE_LIBSTDCXX}/src
                COMMAND_ERROR_IS_FATAL ANY)
foreach(name IN ITEMS libstdc++-fast_float-MIT libstdc++-ryu-Apache-2.0)
  list(APPEND cpuctrl_licence_texts ${excerpts}/${name} ${name})
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/NOTICE.in ${CMAKE_BINARY_DIR}/NOTICE @ONLY)
set(CPUCTRL_README_TITLE "cpuclock ${PROJECT_VERSION} for the handheld, ${CPUCTRL_ABI_NAME}")
string(LENGTH "${CPUCTRL_README_TITLE}" title_length)
string(REPEAT "=" ${title_length} CPUCTRL_README_UNDERLINE)
configure_file(${PROJECT_SOURCE_DIR}/packaging/README-handheld.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY)

# cpuctrl_licence_files DESTINATION [INSTALL OPTIONS...]: LICENSE, NOTICE and
# licences/ into DESTINATION.
function(cpuctrl_licence_files destination)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/NOTICE DESTINATION ${destination} ${ARGN})
  set(texts ${cpuctrl_licence_texts})
  while(texts)
    list(POP_FRONT texts from name)
    install(FILES ${from} DESTINATION ${destination}/licences RENAME ${name} ${ARGN})
  endwhile()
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
# CPack stages both under cpuctrl-VERSION-ABI/; each archive unpacks into a
# folder of its own name (package-finish.cmake).
set(CPACK_PACKAGE_FILE_NAME cpuctrl-${PROJECT_VERSION}-${CPUCTRL_DEVICE_ABI})
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENTS_ALL handheld sdk)
set(CPACK_ARCHIVE_HANDHELD_FILE_NAME cpuctrl-${PROJECT_VERSION}-handheld-${CPUCTRL_DEVICE_ABI})
set(CPACK_ARCHIVE_SDK_FILE_NAME cpuctrl-${PROJECT_VERSION}-sdk-${CPUCTRL_DEVICE_ABI})
set(CPACK_CPUCTRL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_CPUCTRL_SOURCES_NAME cpuctrl-${PROJECT_VERSION}-sources)
# Pairs of a file or folder and its name in the sources archive: the pinned
# tarballs, which rebuild everything offline (put them in a download
# folder), and the parts of GCC's tree that were built, with this project's
# changes applied.
set(CPACK_CPUCTRL_SOURCES "${CPUCTRL_DOWNLOAD_DIR}/${CPUCTRL_DIETLIBC_TARBALL}" "dietlibc/${CPUCTRL_DIETLIBC_TARBALL}"
    "${CPUCTRL_DOWNLOAD_DIR}/${CPUCTRL_MUSL_TARBALL}" "musl/${CPUCTRL_MUSL_TARBALL}"
    "${CPUCTRL_DOWNLOAD_DIR}/${CPUCTRL_GCC_TARBALL}" "gcc/${CPUCTRL_GCC_TARBALL}"
    "${libgcc_dir}/src" gcc-libgcc "${DEVICE_LIBSTDCXX}/src" gcc-libstdc++)
set(CPACK_CPUCTRL_SUMS_NAME cpuctrl-${PROJECT_VERSION}-${CPUCTRL_DEVICE_ABI}.sha256sums)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-stage.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-finish.cmake)
include(CPack)
