# Run by CPack after it has made the archives. Each is written again from
# its staged files (which hold the archive's top folder) by GNU tar, in name order, every entry owned by 0
# whoever builds (CPack's own archives record the builder's user), and
# compressed by one xz thread; then SHA256SUMS goes beside them, in the
# format of sha256sum.
set(sums "")
list(SORT CPACK_PACKAGE_FILES)
foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${archive} NAME)
  if(NOT name MATCHES "-(handheld|sdk)-")
    message(FATAL_ERROR "package: ${name} is no archive of a known component")
  endif()
  set(staged ${CPACK_TEMPORARY_DIRECTORY}/${CMAKE_MATCH_1})
  execute_process(
    COMMAND sh -c [[cd "$1" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort |
                    tar --no-recursion --format=gnu --owner=0 --group=0 --numeric-owner -T - -cf - |
                    xz -T1 -6 -c > "$2"]]
            sh ${staged} ${archive}
    COMMAND_ERROR_IS_FATAL ANY)
  file(SHA256 ${archive} sha)
  string(APPEND sums "${sha}  ${name}\n")
endforeach()
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS "${sums}")
