# Runs the generator, which is built for the purpose. Hosts do not need it.
set(QEL_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
# The two modes in which hosts compile our headers.
set(QEL_LANGUAGE_MODES c++20 gnu++20)

# qel_generate(<variable> <schema directory> <output directory>)
#
# Generates the sources of a schema when the project is configured, and sets <variable> to those
# that the build compiles. A fault in the schema stops the configuration with qelgen's report.
#
# The sources are written before the build begins, as files of the source tree are, so that the
# build needs no list of them: it learns what includes what as it compiles. Which sources to
# compile, qelgen itself answers, so the build has no reading of the schema of its own. A change of
# the schema or of the generator configures the project again, which writes only the files that
# change, and the build then compiles only what they touch.
function(qel_generate variable schema_dir output_dir)
  qel_build_generator(qelgen)
  qel_list_toolchain_macros(macro_listings)

  # Only so that adding, removing or changing a file configures the project again.
  file(GLOB_RECURSE schema_files CONFIGURE_DEPENDS ${schema_dir}/*.schema)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${schema_files})

  # Its report goes straight to the terminal, on the one line that it takes.
  execute_process(COMMAND ${qelgen} ${schema_dir} ${output_dir} ${macro_listings}
    OUTPUT_VARIABLE units
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "qelgen refused the schema in ${schema_dir}, for the reason above")
  endif()
  string(STRIP "${units}" units)
  string(REPLACE "\n" ";" units "${units}")
  list(TRANSFORM units PREPEND ${output_dir}/)
  set(${variable} ${units} PARENT_SCOPE)
endfunction()

# qel_build_generator(<variable>)
#
# Builds qelgen in a project of its own below the build tree, as it must run before this one is
# built, and sets <variable> to its path.
function(qel_build_generator variable)
  set(source_dir ${QEL_SOURCE_DIR}/generator)
  set(binary_dir ${CMAKE_BINARY_DIR}/qelgen)
  set(${variable} ${binary_dir}/qelgen PARENT_SCOPE)
  get_property(built GLOBAL PROPERTY QEL_GENERATOR_BUILT)
  if(built)
    return()
  endif()
  set_property(GLOBAL PROPERTY QEL_GENERATOR_BUILT TRUE)

  # Its own build checks its CMakeLists.txt, which may be one of ours as well.
  file(GLOB generator_sources CONFIGURE_DEPENDS ${source_dir}/*.cpp ${source_dir}/*.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${generator_sources}
    ${QEL_SOURCE_DIR}/src/QelBase/internal/Escape.cpp
    ${QEL_SOURCE_DIR}/src/QelBase/internal/Escape.h)

  if(NOT EXISTS ${binary_dir}/CMakeCache.txt)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -S ${source_dir} -B ${binary_dir} -G ${CMAKE_GENERATOR}
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
        -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
      OUTPUT_VARIABLE output
      ERROR_VARIABLE output
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Configuring qelgen failed:\n${output}")
    endif()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${binary_dir} --config Release
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Building qelgen failed:\n${output}")
  endif()
endfunction()

# qel_list_toolchain_macros(<variable>)
#
# Sets <variable> to two listings of the macros that the compiler predefines and that the standard
# headers define, with -std=c++20 and with -std=gnu++20, which define some more. A host may include
# any of those headers before ours, so the generated code meets none of these names.
function(qel_list_toolchain_macros variable)
  set(headers ${QEL_SOURCE_DIR}/cmake/StandardHeaders.h)
  set(listings)
  foreach(mode IN LISTS QEL_LANGUAGE_MODES)
    list(APPEND listings ${CMAKE_BINARY_DIR}/qelgen/macros-${mode}.txt)
  endforeach()
  set(${variable} ${listings} PARENT_SCOPE)
  get_property(listed GLOBAL PROPERTY QEL_MACROS_LISTED)
  if(listed)
    return()
  endif()
  set_property(GLOBAL PROPERTY QEL_MACROS_LISTED TRUE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${headers})

  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
  foreach(mode listing IN ZIP_LISTS QEL_LANGUAGE_MODES listings)
    execute_process(
      COMMAND ${CMAKE_CXX_COMPILER} ${flags} -std=${mode} -w -dM -E -x c++ ${headers}
      OUTPUT_FILE ${listing}.new
      ERROR_VARIABLE output
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Listing the macros of ${CMAKE_CXX_COMPILER} failed:\n${output}")
    endif()
    # What depends on a listing is made again only when it changes.
    file(COPY_FILE ${listing}.new ${listing} ONLY_IF_DIFFERENT)
  endforeach()
endfunction()
