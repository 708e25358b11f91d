# The device ABI's spellings, from the one table of them
# (scripts/lib/abi.sh): for CPUCTRL_DEVICE_ABI (oabi or eabi), sets
#   CPUCTRL_ABI_MABI     GCC's -mabi
#   CPUCTRL_ABI_NAME     for people ("old ABI", "EABI")
#   CPUCTRL_SDK_TARGET   the SDK's target name
#   CPUCTRL_DEVICE_FLAGS the compiler flags: the ABI's and the ARM920T's
get_filename_component(cpuctrl_abi_sh ${CMAKE_CURRENT_LIST_DIR}/../scripts/lib/abi.sh ABSOLUTE)
execute_process(COMMAND bash ${cpuctrl_abi_sh} ${CPUCTRL_DEVICE_ABI} OUTPUT_VARIABLE cpuctrl_abi
                RESULT_VARIABLE cpuctrl_abi_result)
if(NOT cpuctrl_abi_result EQUAL 0)
  message(FATAL_ERROR "CPUCTRL_DEVICE_ABI must be oabi or eabi, not '${CPUCTRL_DEVICE_ABI}'")
endif()
string(REGEX MATCH "mabi=([^\n]*)" _ "${cpuctrl_abi}")
set(CPUCTRL_ABI_MABI ${CMAKE_MATCH_1})
string(REGEX MATCH "title=([^\n]*)" _ "${cpuctrl_abi}")
set(CPUCTRL_ABI_NAME ${CMAKE_MATCH_1})
string(REGEX MATCH "target=([^\n]*)" _ "${cpuctrl_abi}")
set(CPUCTRL_SDK_TARGET ${CMAKE_MATCH_1})
string(REGEX MATCH "flags=([^\n]*)" _ "${cpuctrl_abi}")
separate_arguments(CPUCTRL_DEVICE_FLAGS UNIX_COMMAND "${CMAKE_MATCH_1}")
