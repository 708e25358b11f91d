# Read by the SDK's toolchain file after CMake's platform files: the
# handheld has no shared libraries, so that add_library(... SHARED) builds a
# static one.
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)

# A project that builds a library both ways, the static one under the
# shared one's name (libjpeg-turbo's and zstd's CMake builds), would then
# have two rules for one archive. At the end of the project, when every
# name is known, a library asked for as shared whose archive is another's
# takes its name with "_shared" added: the static one keeps the name that
# the project installs and its users link. The wrapper is made once, for
# the project and every project within it.
get_property(cpuctrl_wrapped GLOBAL PROPERTY cpuctrl_add_library_wrapped)
if(NOT cpuctrl_wrapped)
  set_property(GLOBAL PROPERTY cpuctrl_add_library_wrapped TRUE)

  function(add_library name)
    _add_library(${ARGV})
    if(ARGC GREATER 1 AND ARGV1 STREQUAL "SHARED")
      set_property(GLOBAL APPEND PROPERTY cpuctrl_shared_as_static ${name})
      get_property(deferred GLOBAL PROPERTY cpuctrl_shared_names_deferred)
      if(NOT deferred)
        set_property(GLOBAL PROPERTY cpuctrl_shared_names_deferred TRUE)
        cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL cpuctrl_shared_names)
      endif()
    endif()
  endfunction()

  # cpuctrl_archive TARGET VAR: the archive that TARGET makes, as a path.
  function(cpuctrl_archive target var)
    foreach(property ARCHIVE_OUTPUT_DIRECTORY BINARY_DIR)
      get_target_property(dir ${target} ${property})
      if(dir)
        break()
      endif()
    endforeach()
    foreach(property ARCHIVE_OUTPUT_NAME OUTPUT_NAME NAME)
      get_target_property(name ${target} ${property})
      if(name)
        break()
      endif()
    endforeach()
    set(${var} "${dir}/${name}" PARENT_SCOPE)
  endfunction()

  # cpuctrl_targets DIR VAR: the targets of DIR and the folders within it.
  function(cpuctrl_targets dir var)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
      cpuctrl_targets(${subdirectory} more)
      list(APPEND targets ${more})
    endforeach()
    set(${var} ${targets} PARENT_SCOPE)
  endfunction()

  function(cpuctrl_shared_names)
    get_property(shared GLOBAL PROPERTY cpuctrl_shared_as_static)
    cpuctrl_targets(${CMAKE_SOURCE_DIR} targets)
    set(archives "")
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "STATIC_LIBRARY" AND NOT target IN_LIST shared)
        cpuctrl_archive(${target} archive)
        list(APPEND archives "${archive}")
      endif()
    endforeach()
    foreach(target IN LISTS shared)
      cpuctrl_archive(${target} archive)
      if(archive IN_LIST archives)
        get_filename_component(name "${archive}" NAME)
        set_target_properties(${target} PROPERTIES ARCHIVE_OUTPUT_NAME ${name}_shared)
      endif()
    endforeach()
  endfunction()
endif()
