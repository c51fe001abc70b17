# The fingerprint of qelgen's sources, which qelgen's own build compiles into it, for
# qelgen --version to say, and which the project takes again at each configure to compare: so the
# build runs only a qelgen built from the sources beside it, whatever its version says.
include_guard(GLOBAL)

# qel_generator_fingerprint(<variable>)
#
# Sets <variable> to 16 hexadecimal digits of a digest of all that qelgen's build reads, each file
# by its name and its contents: the generator's sources, whichever there are, its CMakeLists.txt,
# the runtime's escaping that it compiles in, the version and this file. A file added, removed,
# renamed or changed changes it, and configures the calling project again.
function(qel_generator_fingerprint variable)
  cmake_path(GET CMAKE_CURRENT_FUNCTION_LIST_DIR PARENT_PATH root)
  file(GLOB sources CONFIGURE_DEPENDS RELATIVE ${root}
    ${root}/generator/*.cpp ${root}/generator/*.h)
  set(fixed generator/CMakeLists.txt src/QelBase/internal/Escape.cpp
    src/QelBase/internal/Escape.h cmake/QelVersion.cmake cmake/QelGeneratorSources.cmake)
  list(APPEND sources ${fixed})
  list(SORT sources)
  set(digests)
  foreach(source IN LISTS sources)
    file(SHA256 ${root}/${source} digest)
    string(APPEND digests "${source} ${digest}\n")
  endforeach()
  list(TRANSFORM sources PREPEND ${root}/)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
  string(SHA256 fingerprint "${digests}")
  string(SUBSTRING ${fingerprint} 0 16 fingerprint)
  set(${variable} ${fingerprint} PARENT_SCOPE)
endfunction()
