# Which build of cpuctrl this is (the host's, or the device's for one ABI),
# as an install records it in share/cpuctrl/flavour. Every install first
# runs install-guard.cmake, which refuses a prefix that holds another.
# Included before any install rule.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "armv4t")
  set(CPUCTRL_FLAVOUR "device, ${CPUCTRL_ABI_NAME} (-mabi=${CPUCTRL_ABI_MABI})")
else()
  set(CPUCTRL_FLAVOUR "host, ${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(cpuctrl_marker ${CMAKE_INSTALL_DATADIR}/cpuctrl/flavour)
file(WRITE ${CMAKE_BINARY_DIR}/flavour "${CPUCTRL_FLAVOUR}\n")
install(CODE "set(CPUCTRL_FLAVOUR [[${CPUCTRL_FLAVOUR}]])
set(CPUCTRL_MARKER [[${cpuctrl_marker}]])
set(CPUCTRL_LIBRARY [[${CMAKE_INSTALL_LIBDIR}/libcpuctrl.a]])
include([[${CMAKE_CURRENT_LIST_DIR}/install-guard.cmake]])")
install(FILES ${CMAKE_BINARY_DIR}/flavour DESTINATION ${CMAKE_INSTALL_DATADIR}/cpuctrl)
