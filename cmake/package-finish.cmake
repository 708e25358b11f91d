# Run by CPack after it has made the archives. Each is written again from
# its staged files (which hold the archive's top folder) by GNU tar, in
# name order, every entry owned by 0 whoever builds (CPack's own archives
# record the builder's user), and compressed by one xz thread. Then the
# sources archive is made the same way from the release's sources (see
# package.cmake), and beside each archive NAME goes NAME.sha256, and the
# checksums of them all in one file, in the format of sha256sum.
include(${CMAKE_CURRENT_LIST_DIR}/package-epoch.cmake)

# archive STAGED_FOLDER ARCHIVE: every entry under STAGED_FOLDER.
function(archive staged file)
  execute_process(
    COMMAND bash -c [[set -o pipefail; cd "$1" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort |
                      tar --no-recursion --format=gnu --owner=0 --group=0 --numeric-owner -T - -cf - |
                      xz -T1 -6 -c > "$2"]]
            bash ${staged} ${file}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE ${file})
    message(FATAL_ERROR "package: ${file} could not be written")
  endif()
endfunction()

list(SORT CPACK_PACKAGE_FILES)
set(archives "")
foreach(file IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${file} NAME)
  if(NOT name MATCHES "-(handheld|sdk)-")
    message(FATAL_ERROR "package: ${name} is no archive of a known component")
  endif()
  archive(${CPACK_TEMPORARY_DIRECTORY}/${CMAKE_MATCH_1} ${file})
  list(APPEND archives ${file})
endforeach()

# The sources: this project's, as committed, and each entry of
# CPACK_CPUCTRL_SOURCES ("FILE_OR_FOLDER=NAME IN THE ARCHIVE").
set(staged ${CPACK_TEMPORARY_DIRECTORY}/sources)
set(top ${staged}/${CPACK_CPUCTRL_SOURCES_NAME})
file(REMOVE_RECURSE ${staged})
file(MAKE_DIRECTORY ${top}/cpuctrl)
execute_process(COMMAND bash -c [[set -o pipefail; git -C "$1" archive HEAD | tar -xf - -C "$2"]]
                        bash ${CPACK_CPUCTRL_SOURCE_DIR} ${top}/cpuctrl RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "package: the sources archive takes this project's source from its git checkout")
endif()
foreach(entry IN LISTS CPACK_CPUCTRL_SOURCES)
  string(REPLACE "=" ";" entry ${entry})
  list(GET entry 0 from)
  list(GET entry 1 name)
  get_filename_component(folder ${top}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND cp -R ${from} ${top}/${name} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(COMMAND find ${staged} -type d -exec chmod 755 {} + COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find ${staged} -type f -exec chmod u+rw,go+r,go-w {} + COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find ${staged} -exec touch -h -d @${epoch} {} + COMMAND_ERROR_IS_FATAL ANY)
set(sources ${CPACK_PACKAGE_DIRECTORY}/${CPACK_CPUCTRL_SOURCES_NAME}.tar.xz)
archive(${staged} ${sources})
list(APPEND archives ${sources})

set(sums "")
foreach(file IN LISTS archives)
  get_filename_component(name ${file} NAME)
  file(SHA256 ${file} sha)
  file(WRITE ${CPACK_PACKAGE_DIRECTORY}/${name}.sha256 "${sha}  ${name}\n")
  string(APPEND sums "${sha}  ${name}\n")
endforeach()
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/${CPACK_CPUCTRL_SUMS_NAME} "${sums}")
