# Included by the CPack scripts: the time of every entry in the archives,
# the commit's (SOURCE_DATE_EPOCH, when set, wins), in `epoch`.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${CPACK_CPUCTRL_SOURCE_DIR} log -1 --format=%ct OUTPUT_VARIABLE epoch
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "package: set SOURCE_DATE_EPOCH, or package from a git checkout, whose last commit gives the time")
endif()
