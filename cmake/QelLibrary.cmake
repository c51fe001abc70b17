include(CheckLinkerFlag)

# Older linkers only warn of a -z option that they do not know.
check_linker_flag(CXX "LINKER:--fatal-warnings,-z,pack-relative-relocs" QEL_HAVE_PACKED_RELOCATIONS)

# qel_add_library(<name> <source>...)
#
# Adds the shared library Qel<name>, which hosts know as Qel::<name>, and installs it with the
# headers of the calling directory, except those in a directory named internal.
function(qel_add_library name)
  set(target Qel${name})
  add_library(${target} SHARED ${ARGN})
  add_library(Qel::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
    INSTALL_RPATH "$ORIGIN"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

  # Start-up is mostly relocation of virtual tables. Binding our own functions at link time spares
  # the loader a lookup for each, and packing makes the rest small.
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  target_link_options(${target} PRIVATE LINKER:-Bsymbolic-functions)
  if(QEL_HAVE_PACKED_RELOCATIONS)
    target_link_options(${target} PRIVATE LINKER:-z,pack-relative-relocs)
  endif()

  # Records stay registered for good and point at code, so a library is never unmapped.
  target_link_options(${target} PRIVATE LINKER:-z,nodelete)

  install(TARGETS ${target} EXPORT QelKOVIXTargets)
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} TYPE INCLUDE
    FILES_MATCHING PATTERN *.h PATTERN internal EXCLUDE)
endfunction()

# qel_install_headers(<root> <header>...)
#
# Installs each header, a path below <root>, at the same path below the include directory: so an
# installation holds exactly these, and no other file that lies among them.
function(qel_install_headers root)
  set(directories)
  foreach(header IN LISTS ARGN)
    cmake_path(RELATIVE_PATH header BASE_DIRECTORY ${root} OUTPUT_VARIABLE relative)
    cmake_path(GET relative PARENT_PATH directory)
    list(APPEND directories "${directory}")
    list(APPEND "headers_in_${directory}" ${header})
  endforeach()
  list(REMOVE_DUPLICATES directories)
  foreach(directory IN LISTS directories)
    install(FILES ${headers_in_${directory}} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${directory})
  endforeach()
endfunction()
