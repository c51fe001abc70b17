# Runs the generator, which is built for the purpose unless QEL_GENERATOR names one. Hosts do not
# need it.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH QEL_SOURCE_DIR)
# The two modes in which hosts compile our headers.
set(QEL_LANGUAGE_MODES c++20 gnu++20)
set(QEL_GENERATOR "" CACHE FILEPATH
  "The qelgen to run, built elsewhere from these sources; if empty, the build makes its own")

# qel_generate(<variable> <schema directory> <output directory>)
#
# Generates the sources of a schema when the project is configured, and sets <variable> to those
# that the build compiles. A fault in the schema stops the configuration with qelgen's report.
#
# The sources are written before the build begins, as files of the source tree are, so that the
# build needs no list of them: it learns what includes what as it compiles. Which files there are,
# qelgen itself answers, and which it read, so the build has no reading of the schema of its own.
# A change of a schema file or a directory that qelgen read, of the generator or of any file that
# qelgen wrote, a file added or removed among them, or a link among them that leads elsewhere,
# configures the project again, which writes only the files that differ from what qelgen makes,
# and the build then compiles only what they touch.
function(qel_generate variable schema_dir output_dir)
  qel_find_generator(qelgen)
  qel_list_toolchain_macros(macro_listings)

  qel_remove_old_output(${output_dir})
  execute_process(COMMAND ${qelgen} ${schema_dir} ${output_dir} ${macro_listings}
    OUTPUT_VARIABLE files
    ERROR_VARIABLE report
    RESULT_VARIABLE status)
  string(STRIP "${report}" report)
  # qelgen's report, on the one line that it takes, as a compiler's, is shown as it stands.
  if(status EQUAL 0 AND report)
    # How many generated files it changed, after a line where it waited for another run.
    string(REPLACE "\n" "\n-- " report "${report}")
    message(STATUS "${report}")
  elseif(status EQUAL 1)
    message("${report}")
    message(FATAL_ERROR "qelgen refused the schema in ${schema_dir}, for the reason above, and "
      "changed nothing in ${output_dir}")
  elseif(status EQUAL 2)
    message("${report}")
    message(FATAL_ERROR "qelgen could not write the sources of ${schema_dir} in ${output_dir}, "
      "for the reason above, which lies not in the schema but in where qelgen was pointed, in the "
      "macros that the compiler defines with the build's flags, or in the output directory")
  elseif(NOT status EQUAL 0)
    message(FATAL_ERROR "Running qelgen (${qelgen}) failed: ${status}\n${report}")
  endif()
  # A line for each file that qelgen owns and for each directory and schema file that it read, as
  # generator/main.cpp says: all are what configures the project again, changed, added or removed.
  string(REGEX REPLACE "\n$" "" lines "${files}")
  string(REPLACE "\n" ";" lines "${lines}")
  set(files ${lines})
  list(FILTER files INCLUDE REGEX "^generated ")
  list(TRANSFORM files REPLACE "^generated " "")
  list(TRANSFORM files PREPEND ${output_dir}/)
  set(read ${lines})
  list(FILTER read INCLUDE REGEX "^read ")
  list(TRANSFORM read REPLACE "^read " "")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files} ${read})
  list(FILTER files INCLUDE REGEX "\\.cpp$")
  set(${variable} ${files} PARENT_SCOPE)
endfunction()

# The machine that builds, for which qelgen is built, as it runs there. In a cross build the
# toolchain file, the compiler and the flags that the environment gives are the target's, so they
# are unset, and the compiler is the one that CMake finds for the machine that builds, or the one
# that CXX_FOR_BUILD names. The build's own step and the command that its messages suggest are both
# made of these.
set(QEL_TARGET_ENVIRONMENT)
set(QEL_BUILD_MACHINE_COMPILER)
if(CMAKE_CROSSCOMPILING)
  set(QEL_TARGET_ENVIRONMENT CMAKE_TOOLCHAIN_FILE CXX CXXFLAGS LDFLAGS)
  # Kept, as CMake keeps the compiler that CXX names, for the configures that the build runs later
  # in an environment that may not have it.
  if(NOT "$ENV{CXX_FOR_BUILD}" STREQUAL "")
    set(QEL_CXX_FOR_BUILD "$ENV{CXX_FOR_BUILD}" CACHE INTERNAL "The last CXX_FOR_BUILD given")
  endif()
  set(QEL_BUILD_MACHINE_COMPILER "${QEL_CXX_FOR_BUILD}")
endif()

# The command that builds a qelgen alone, for the machine that builds, which QEL_GENERATOR can name.
set(QEL_GENERATOR_COMMAND "cmake -S ${QEL_SOURCE_DIR}/generator -B qelgen-build \
-DCMAKE_BUILD_TYPE=Release")
if(QEL_BUILD_MACHINE_COMPILER)
  string(APPEND QEL_GENERATOR_COMMAND " -DCMAKE_CXX_COMPILER=${QEL_BUILD_MACHINE_COMPILER}")
endif()
string(APPEND QEL_GENERATOR_COMMAND " && cmake --build qelgen-build")
if(QEL_TARGET_ENVIRONMENT)
  list(JOIN QEL_TARGET_ENVIRONMENT " -u " QEL_GENERATOR_COMMAND_UNSET)
  string(PREPEND QEL_GENERATOR_COMMAND "env -u ${QEL_GENERATOR_COMMAND_UNSET} ")
  unset(QEL_GENERATOR_COMMAND_UNSET)
endif()
# What to do where no qelgen of this version runs here. The command stands on a line of its own,
# which CMake does not break, so that it can be copied whole.
set(QEL_GENERATOR_ADVICE "Set QEL_GENERATOR to qelgen ${QelKOVIX_VERSION}, built for the machine \
that builds, as this command makes one (qelgen-build/qelgen):\n  ${QEL_GENERATOR_COMMAND}")

# qel_remove_old_output(<output directory>)
#
# Removes an output directory of the build's that an older qelgen wrote, which kept a list of its
# files there and did not mark the directory as its own, so that qelgen writes it anew. qelgen
# refuses such a directory, as it cannot know it for its own, but the build tree is the build's.
# It is renamed aside first, and removed there, so that a configure stopped meanwhile leaves an
# output to write anew and a directory aside that the next one removes.
function(qel_remove_old_output output_dir)
  cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${output_dir} NORMALIZE is_in_build_tree)
  if(NOT is_in_build_tree)
    return()
  endif()
  set(aside ${output_dir}.old)
  if(NOT IS_SYMLINK ${output_dir} AND IS_DIRECTORY ${output_dir}
      AND (EXISTS ${output_dir}/.qelgen-files OR IS_SYMLINK ${output_dir}/.qelgen-files)
      AND NOT EXISTS ${output_dir}/.qelgen AND NOT IS_SYMLINK ${output_dir}/.qelgen)
    message(STATUS "Removing ${output_dir}, which an older qelgen wrote, to write it anew")
    file(REMOVE_RECURSE ${aside})
    file(RENAME ${output_dir} ${aside})
  endif()
  if(EXISTS ${aside} OR IS_SYMLINK ${aside})
    file(REMOVE_RECURSE ${aside})
  endif()
endfunction()

# qel_find_generator(<variable>)
#
# Sets <variable> to the qelgen to run: QEL_GENERATOR, or else one that it builds in a project of
# its own below the build tree, as it must run before this one is built: with the build's compiler,
# or, in a cross build, with the compiler of the machine that builds and without the toolchain.
# Either must say the version of this project.
function(qel_find_generator variable)
  if(QEL_GENERATOR)
    if(NOT EXISTS ${QEL_GENERATOR} OR IS_DIRECTORY ${QEL_GENERATOR})
      message(FATAL_ERROR "QEL_GENERATOR names ${QEL_GENERATOR}, where there is no program")
    endif()
    # A qelgen built anew runs again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QEL_GENERATOR})
    qel_check_generator_version(${QEL_GENERATOR} "QEL_GENERATOR names ${QEL_GENERATOR}, which"
      "${QEL_GENERATOR_ADVICE}")
    set(${variable} ${QEL_GENERATOR} PARENT_SCOPE)
    return()
  endif()

  set(source_dir ${QEL_SOURCE_DIR}/generator)
  set(binary_dir ${CMAKE_BINARY_DIR}/qelgen)
  # One place for every generator; a multi-configuration one would otherwise add Release/.
  set(program_dir ${binary_dir}/bin)
  set(${variable} ${program_dir}/qelgen PARENT_SCOPE)
  get_property(built GLOBAL PROPERTY QEL_GENERATOR_BUILT)
  if(built)
    return()
  endif()
  set_property(GLOBAL PROPERTY QEL_GENERATOR_BUILT TRUE)

  file(GLOB generator_sources CONFIGURE_DEPENDS ${source_dir}/*.cpp ${source_dir}/*.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${generator_sources}
    ${source_dir}/CMakeLists.txt
    ${QEL_SOURCE_DIR}/src/QelBase/internal/Escape.cpp
    ${QEL_SOURCE_DIR}/src/QelBase/internal/Escape.h)

  # In a cross build the libraries' compiler makes programs for another machine, so qelgen is
  # built as a native project, as QEL_TARGET_ENVIRONMENT and QEL_BUILD_MACHINE_COMPILER say.
  set(native)
  set(compiler -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
  set(environment)
  set(advice "${QEL_GENERATOR_ADVICE}")
  set(cross_advice)
  if(CMAKE_CROSSCOMPILING)
    set(native " for the machine that builds")
    set(compiler)
    if(QEL_BUILD_MACHINE_COMPILER)
      set(compiler -DCMAKE_CXX_COMPILER=${QEL_BUILD_MACHINE_COMPILER})
    endif()
    list(TRANSFORM QEL_TARGET_ENVIRONMENT PREPEND --unset= OUTPUT_VARIABLE unset)
    set(environment ${CMAKE_COMMAND} -E env ${unset})
    string(CONCAT advice "This is a cross build, whose compiler, from the toolchain or CXX, makes "
      "programs for the target: set CXX_FOR_BUILD to a compiler for the machine that builds, or "
      "QEL_GENERATOR to qelgen ${QelKOVIX_VERSION} built for it, as this command makes one "
      "(qelgen-build/qelgen):\n  ${QEL_GENERATOR_COMMAND}")
    set(cross_advice "\n${advice}")
  endif()

  message(STATUS
    "Building qelgen, which writes the sources of the schema, in ${binary_dir}${native}")
  # Configured afresh whenever the build's generator or compiler is another than it was.
  set(arguments -G ${CMAKE_GENERATOR} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY_RELEASE=${program_dir}
    ${compiler} -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM})
  set(arguments_file ${binary_dir}/configured-with.txt)
  if(EXISTS ${arguments_file})
    file(READ ${arguments_file} configured_with)
  endif()
  if(NOT configured_with STREQUAL "${arguments}" OR NOT EXISTS ${binary_dir}/CMakeCache.txt)
    execute_process(
      COMMAND ${environment} ${CMAKE_COMMAND} --fresh -S ${source_dir} -B ${binary_dir} ${arguments}
      OUTPUT_VARIABLE output
      ERROR_VARIABLE output
      RESULT_VARIABLE status)
    # Where CMake finds no compiler, it advises setting CXX, which names the target's compiler in
    # a cross build: this says what to set in its place.
    if(NOT status EQUAL 0 AND CMAKE_CROSSCOMPILING
        AND output MATCHES "Tell CMake where to find the compiler")
      set(named)
      if(QEL_BUILD_MACHINE_COMPILER)
        set(named " (CXX_FOR_BUILD names ${QEL_BUILD_MACHINE_COMPILER}, which is none)")
      endif()
      message(FATAL_ERROR "No C++ compiler was found for the machine that builds, where qelgen, "
        "which writes the sources of the schema, runs${named}. ${advice}")
    elseif(NOT status EQUAL 0)
      message(FATAL_ERROR "Configuring qelgen in ${binary_dir} failed:\n${output}${cross_advice}")
    endif()
    file(WRITE ${arguments_file} "${arguments}")
  endif()
  # As many jobs as CMAKE_BUILD_PARALLEL_LEVEL says, where it is set, as cmake --build then takes
  # it; otherwise one for each core, where Makefiles would run one.
  set(parallel)
  if("$ENV{CMAKE_BUILD_PARALLEL_LEVEL}" STREQUAL "")
    cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
    set(parallel --parallel ${cores})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${binary_dir} --config Release ${parallel}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Building qelgen in ${binary_dir} failed:\n${output}${cross_advice}")
  endif()
  qel_check_generator_version(${program_dir}/qelgen "The qelgen built in ${binary_dir}${native}"
    "${advice}")
endfunction()

# qel_check_generator_version(<qelgen> <what it is> <what to do>)
#
# Stops the configuration unless <qelgen> runs here and says the version of this project, whose
# sources it must have been built from, as its output is compiled with them.
function(qel_check_generator_version qelgen what advice)
  execute_process(COMMAND ${qelgen} --version
    OUTPUT_VARIABLE said
    ERROR_VARIABLE said
    RESULT_VARIABLE status)
  string(STRIP "${said}" said)
  set(wanted "qelgen ${QelKOVIX_VERSION}")
  if(status EQUAL 0 AND said STREQUAL wanted)
    return()
  endif()
  if(NOT status EQUAL 0 AND NOT status MATCHES "^[0-9]+$")
    set(answer "cannot run here (${status})")
  elseif(status EQUAL 0 AND said MATCHES "^qelgen [^\n]+$")
    set(answer "is ${said}, and this project needs ${wanted}")
  else()
    string(CONCAT answer "does not say its version, as ${wanted} does (qelgen --version "
      "answered ${status}: ${said})")
  endif()
  message(FATAL_ERROR "${what} ${answer}. ${advice}")
endfunction()

# Flags that a host may pass, which the standard libraries read: NDEBUG for <cassert>, the modes of
# the C library and those of the C++ libraries. The macros that they define, a host meets.
set(QEL_HOST_FLAGS -O2 -pthread -DNDEBUG -D_FORTIFY_SOURCE=2 -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64
  -D_XOPEN_SOURCE=700 -D_GLIBCXX_ASSERTIONS -D_GLIBCXX_DEBUG -D_LIBCPP_ENABLE_ASSERTIONS=1)

# qel_list_toolchain_macros(<variable>)
#
# Sets <variable> to listings of the macros that the generated code must not meet, which the
# compiler writes, run with -dM -E over every standard header in each language mode: with the flags
# of each configuration that the build offers, and with those of a host above and the project's own
# headers. A host may include any standard header before ours, so the generated code meets none of
# these names. Beside each, a listing of the POSIX headers with the same flags, whose macros
# attributes and literals keep clear of as well.
function(qel_list_toolchain_macros variable)
  set(headers ${QEL_SOURCE_DIR}/cmake/StandardHeaders.h)
  set(posix_headers ${QEL_SOURCE_DIR}/cmake/PosixHeaders.h)
  file(GLOB project_headers CONFIGURE_DEPENDS ${QEL_SOURCE_DIR}/src/QelBase/*.h)

  if(CMAKE_CONFIGURATION_TYPES)
    set(configurations ${CMAKE_CONFIGURATION_TYPES})
  else()
    set(configurations Debug Release RelWithDebInfo MinSizeRel ${CMAKE_BUILD_TYPE})
  endif()
  list(REMOVE_DUPLICATES configurations)
  set(flag_sets)
  set(names)
  foreach(configuration IN LISTS configurations)
    string(TOUPPER "${configuration}" upper)
    set(flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}}")
    if(NOT flags IN_LIST flag_sets)
      list(APPEND flag_sets "${flags}")
      string(TOLOWER "${configuration}" name)
      list(APPEND names ${name})
    endif()
  endforeach()
  list(JOIN QEL_HOST_FLAGS " " host_flags)
  list(APPEND names host)
  list(APPEND flag_sets "${CMAKE_CXX_FLAGS} ${host_flags}")

  set(listings)
  set(commands)
  foreach(mode IN LISTS QEL_LANGUAGE_MODES)
    foreach(name flags IN ZIP_LISTS names flag_sets)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      set(listing ${CMAKE_BINARY_DIR}/qelgen/macros-${mode}-${name})
      set(own)
      if(name STREQUAL "host")
        set(own -I${QEL_SOURCE_DIR}/src -include QelBase/QelBase.h)
      endif()
      list(APPEND listings ${listing}.txt ${listing}-posix.txt)
      list(APPEND commands
        COMMAND ${CMAKE_CXX_COMPILER} ${flags} -std=${mode} -w -dM -E -x c++ ${own} ${headers}
          -o ${listing}.txt.new
        COMMAND ${CMAKE_CXX_COMPILER} ${flags} -std=${mode} -w -dM -E -x c++ ${posix_headers}
          -o ${listing}-posix.txt.new)
    endforeach()
  endforeach()
  set(${variable} ${listings} PARENT_SCOPE)
  get_property(listed GLOBAL PROPERTY QEL_MACROS_LISTED)
  if(listed)
    return()
  endif()
  set_property(GLOBAL PROPERTY QEL_MACROS_LISTED TRUE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${headers} ${posix_headers}
    ${project_headers})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/qelgen)  # Where no qelgen is built, too.

  # All at once: commands of one call run side by side, as a pipeline, and these use no pipe.
  execute_process(${commands} ERROR_VARIABLE output RESULTS_VARIABLE statuses)
  foreach(status IN LISTS statuses)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Listing the macros of ${CMAKE_CXX_COMPILER} failed:\n${output}")
    endif()
  endforeach()
  foreach(listing IN LISTS listings)
    # What depends on a listing is made again only when it changes.
    file(COPY_FILE ${listing}.new ${listing} ONLY_IF_DIFFERENT)
  endforeach()
endfunction()

# qel_compile_in_batches(<target> <generated source>...)
#
# Compiles the sources of the classes among the generated sources of <target> in batches, as
# CMake's unity builds do, which saves reading the same headers for each class. qelgen lists the
# types' sources first, then the entities' by type number, so a change of one class recompiles the
# batch of its number, and a class added with the next number only the last batch. Every other
# source is compiled alone.
function(qel_compile_in_batches target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 32)
  set(classes ${ARGN})
  list(FILTER classes INCLUDE REGEX "/QelKOVIX/(types|entities/[^/]+)/[^/]+\\.cpp$")
  get_target_property(alone ${target} SOURCES)
  list(REMOVE_ITEM alone ${classes})
  set_source_files_properties(${alone} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
