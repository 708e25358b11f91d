# Run by CPack on the staged files, before it archives them: every time in
# the archives becomes the commit's (SOURCE_DATE_EPOCH, when set, wins) and
# every folder's mode a fixed one, whatever the clock and umask of the
# build were.
include(${CMAKE_CURRENT_LIST_DIR}/package-epoch.cmake)
execute_process(COMMAND find ${CPACK_TEMPORARY_DIRECTORY} -type d -exec chmod 755 {} + COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find ${CPACK_TEMPORARY_DIRECTORY} -exec touch -h -d @${epoch} {} + COMMAND_ERROR_IS_FATAL ANY)
