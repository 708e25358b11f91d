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
  # Each archive unpacks into a folder of its own name, so that the
  # handheld's and the SDK's can be unpacked side by side.
  set(staged ${CPACK_TEMPORARY_DIRECTORY}/${CMAKE_MATCH_1})
  string(REGEX REPLACE "\\.tar\\.xz$" "" folder ${name})
  if(NOT EXISTS ${staged}/${folder})
    file(RENAME ${staged}/${CPACK_PACKAGE_FILE_NAME} ${staged}/${folder})
  endif()
  archive(${staged} ${file})
  list(APPEND archives ${file})
endforeach()

# The sources: this project's, as it was built (what git tracks, with the
# working tree's changes; a file that git does not track, which the build
# may have used, stops the packaging; a tree that is no git checkout, such
# as an unpacked sources archive, is taken whole but for its builds), and
# each pair of CPACK_CPUCTRL_SOURCES (a file or folder, its name in the
# archive).
set(staged ${CPACK_TEMPORARY_DIRECTORY}/sources)
set(top ${staged}/${CPACK_CPUCTRL_SOURCES_NAME})
file(REMOVE_RECURSE ${staged})
file(MAKE_DIRECTORY ${top}/cpuctrl)
execute_process(
  COMMAND bash -c [[set -euo pipefail
    if ! git -C "$1" rev-parse --verify -q HEAD >/dev/null 2>&1; then
      tar -C "$1" --exclude=./build --exclude=./.git -cf - . | tar --no-same-owner -xf - -C "$2"
      exit 0
    fi
    untracked=$(git -C "$1" ls-files --others --exclude-standard | head -5)
    if [ -n "$untracked" ]; then
      echo "package: files that git does not track are in the checkout, and the sources archive would lack them:" \
        $untracked "(commit, remove or ignore them)" >&2
      exit 1
    fi
    # (An index older than the files, as after a copy or a change of owner,
    # is brought up to date first where it can be.)
    git -C "$1" update-index -q --refresh >/dev/null 2>&1 || true
    rev=HEAD
    if ! git -C "$1" diff-index --quiet HEAD --; then
      rev=$(git -C "$1" stash create)
      echo "package: the working tree has uncommitted changes; the sources archive holds them, as built"
    fi
    git -C "$1" archive "$rev" | tar --no-same-owner -xf - -C "$2"]]
    bash ${CPACK_CPUCTRL_SOURCE_DIR} ${top}/cpuctrl RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "package: the sources archive could not take this project's source")
endif()
set(entries ${CPACK_CPUCTRL_SOURCES})
while(entries)
  list(POP_FRONT entries from name)
  get_filename_component(folder ${top}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND cp -R ${from} ${top}/${name} COMMAND_ERROR_IS_FATAL ANY)
endwhile()
# Modes as git keeps them, whatever the builder's umask: 755 for folders
# and programs, 644 for the rest.
execute_process(COMMAND find ${staged} -type d -exec chmod 755 {} + COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find ${staged} -type f -perm /111 -exec chmod 755 {} + COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find ${staged} -type f ! -perm /111 -exec chmod 644 {} + COMMAND_ERROR_IS_FATAL ANY)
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
