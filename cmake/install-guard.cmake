# Run first by every install: refuses a prefix that holds another build of
# cpuctrl (the host's, or the device's for the other ABI), whose library,
# CMake package and pkg-config file this install would overwrite.
#   CPUCTRL_FLAVOUR       the build being installed, as its marker says it
#   CPUCTRL_MARKER        the marker's place under the prefix
#   CPUCTRL_LIBRARY       the library's place under the prefix
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
if(EXISTS "${root}/${CPUCTRL_MARKER}")
  file(STRINGS "${root}/${CPUCTRL_MARKER}" held LIMIT_COUNT 1)
  if(held STREQUAL "")
    set(held_by "a build of cpuctrl whose marker names none")
  else()
    set(held_by "the ${held} build of cpuctrl")
  endif()
elseif(EXISTS "${root}/${CPUCTRL_LIBRARY}" AND NOT CPUCTRL_FLAVOUR MATCHES "^host")
  set(held "")
  set(held_by "an earlier build of cpuctrl")
else()
  set(held "${CPUCTRL_FLAVOUR}")
endif()
if(NOT held STREQUAL CPUCTRL_FLAVOUR)
  message(FATAL_ERROR "cpuctrl: ${root} holds ${held_by}; not installing the "
                      "${CPUCTRL_FLAVOUR} build over it. Give each build its own prefix (--prefix).")
endif()
