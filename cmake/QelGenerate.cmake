# Runs the generator, which is built for the purpose unless QEL_GENERATOR names one. Hosts do not
# need it.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH QEL_SOURCE_DIR)
# The two modes in which hosts compile our headers.
set(QEL_LANGUAGE_MODES c++20 gnu++20)
set(QEL_GENERATOR "" CACHE FILEPATH
  "The qelgen to run, built elsewhere from these sources; if empty, the build makes its own")
# What qelgen --version answers where it was built from the sources beside this file, which a
# change of any of them, a file added or removed among them, configures the project again to take.
include(${CMAKE_CURRENT_LIST_DIR}/QelGeneratorSources.cmake)
qel_generator_fingerprint(QEL_GENERATOR_SOURCES)
set(QEL_GENERATOR_VERSION "qelgen ${QelKOVIX_VERSION} (sources ${QEL_GENERATOR_SOURCES})")

# qel_generate(<variable> <schema directory> <output directory>)
#
# Generates the sources of a schema when the project is configured, and sets <variable> to those
# that the build compiles, and <variable>_headers to the headers that qelgen wrote, which are the
# ones to install. A fault in the schema stops the configuration with qelgen's report, and so does
# a list that lacks what the build needs of every schema.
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
    # A name that meets a macro of the build's flags is reported with the listing that says so.
    set(flags)
    foreach(listing IN LISTS macro_listings)
      string(FIND "${report}" "${listing}" at)
      if(at GREATER_EQUAL 0)
        string(CONCAT flags ", as a name of it, or one made of a name, meets a macro that the "
          "compiler defines with the build's flags (CMAKE_CXX_FLAGS, or CMAKE_CXX_FLAGS_<CONFIG>), "
          "which ${listing} lists")
        break()
      endif()
    endforeach()
    message(FATAL_ERROR "qelgen refused the schema in ${schema_dir}${flags}, for the reason above, "
      "and changed nothing in ${output_dir}")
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
  set(sources ${files})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  set(headers ${files})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  qel_check_listing("${qelgen}" ${schema_dir} ${output_dir} "${sources}" "${headers}" "${read}")
  set(${variable} ${sources} PARENT_SCOPE)
  set(${variable}_headers ${headers} PARENT_SCOPE)
endfunction()

# The headers that qelgen writes for every schema, which the build and every host include.
set(QEL_FRAME_HEADERS QelKOVIX.h frame/SchemaFingerprint.h visitor/EXPRESS_CLASSES_KOVIX_Visitor.h)

# qel_check_listing(<qelgen> <schema directory> <output directory> <sources> <headers> <read>)
#
# Stops the configuration where what <qelgen> listed, once done, lacks what the build needs of
# every schema: a source, the headers of QEL_FRAME_HEADERS and the schema directory among what it
# read, which configures the project again when a file is added to it. Without them the build
# would fail later at a missing header, or make a library without its classes.
function(qel_check_listing qelgen schema_dir output_dir sources headers read)
  set(missing)
  if(NOT sources)
    list(APPEND missing "a source to compile")
  endif()
  foreach(header IN LISTS QEL_FRAME_HEADERS)
    if(NOT ${output_dir}/${header} IN_LIST headers)
      list(APPEND missing "the header ${header}")
    endif()
  endforeach()
  if(NOT schema_dir IN_LIST read)
    list(APPEND missing "the schema directory ${schema_dir}, among what it read")
  endif()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "qelgen (${qelgen}) wrote the sources of ${schema_dir} in ${output_dir} "
      "and did not list ${missing}, which the build needs and a qelgen of this project lists")
  endif()
endfunction()

# The machine that builds, for which qelgen is built, as it runs there. In a cross build the
# toolchain file, the compiler and the flags that the environment gives are the target's, so they
# are unset, and the compiler is the one that CMake finds for the machine that builds, or the one
# that CXX_FOR_BUILD names. The build's own step and the command that its messages suggest are both
# made of these.
set(QEL_TARGET_ENVIRONMENT CMAKE_TOOLCHAIN_FILE CXX CXXFLAGS LDFLAGS)
set(QEL_BUILD_MACHINE_COMPILER)
# Why the compiler that CXX_FOR_BUILD names, now or at an earlier configure, is no help, as a
# sentence of the messages: where it is none, and where it is one but fails to build qelgen.
set(QEL_BUILD_MACHINE_COMPILER_FAULT)
set(QEL_BUILD_MACHINE_COMPILER_FAILED)
if(CMAKE_CROSSCOMPILING)
  # Kept, as CMake keeps the compiler that CXX names, for the configures that the build runs later
  # in an environment that may not have it; but only once it has built qelgen, so that one that
  # does not, as a program that is no compiler, is dropped with the configure that it failed.
  set(QEL_GIVEN "$ENV{CXX_FOR_BUILD}")
  if(NOT "${QEL_GIVEN}" STREQUAL "")
    set(QEL_BUILD_MACHINE_COMPILER "${QEL_GIVEN}")
    unset(QEL_CXX_FOR_BUILD CACHE)
    string(CONCAT QEL_BUILD_MACHINE_COMPILER_FAILED "CXX_FOR_BUILD names ${QEL_GIVEN}, which "
      "failed, and which is not kept for the configures that follow, as the build keeps one only "
      "once it has built qelgen")
  elseif(DEFINED QEL_CXX_FOR_BUILD)
    set(QEL_BUILD_MACHINE_COMPILER "${QEL_CXX_FOR_BUILD}")
    string(CONCAT QEL_BUILD_MACHINE_COMPILER_FAILED "CXX_FOR_BUILD named ${QEL_CXX_FOR_BUILD} "
      "at an earlier configure of ${CMAKE_BINARY_DIR}, where it built qelgen, which keeps it for "
      "the configures that the build runs later, and it failed now: give CXX_FOR_BUILD another "
      "compiler, or configure with -U QEL_CXX_FOR_BUILD to drop it")
  endif()
  if(NOT "${QEL_BUILD_MACHINE_COMPILER}" STREQUAL "")
    find_program(QEL_FOUND NAMES "${QEL_BUILD_MACHINE_COMPILER}" NO_CACHE NO_CMAKE_FIND_ROOT_PATH)
    if(NOT QEL_FOUND AND NOT "${QEL_GIVEN}" STREQUAL "")
      set(QEL_BUILD_MACHINE_COMPILER_FAULT "CXX_FOR_BUILD names ${QEL_GIVEN}, which is none")
    elseif(NOT QEL_FOUND)
      string(CONCAT QEL_BUILD_MACHINE_COMPILER_FAULT "CXX_FOR_BUILD named "
        "${QEL_BUILD_MACHINE_COMPILER} at an earlier configure of ${CMAKE_BINARY_DIR}, which keeps "
        "it for the configures that the build runs later, and it is none now: give CXX_FOR_BUILD "
        "another compiler, or configure with -U QEL_CXX_FOR_BUILD to drop it")
    endif()
    unset(QEL_FOUND)
  endif()
  unset(QEL_GIVEN)
endif()

# qel_find_build_machine_compiler(<variable> <compiler to avoid>)
#
# Sets <variable> to the path of a compiler that makes programs which run here, as one that it
# builds does: first the one that the build takes for qelgen, its own compiler, or in a cross build
# the one that CXX_FOR_BUILD names, then c++, g++ and clang++ on the PATH; but not <compiler to
# avoid>, which failed. Sets it to nothing where there is none. It builds a program with each, and
# so is for messages only.
function(qel_find_build_machine_compiler variable avoided)
  set(${variable} "" PARENT_SCOPE)
  set(candidates c++ g++ clang++)
  if(NOT CMAKE_CROSSCOMPILING)
    list(PREPEND candidates "${CMAKE_CXX_COMPILER}")
  elseif(NOT "${QEL_BUILD_MACHINE_COMPILER}" STREQUAL "" AND NOT QEL_BUILD_MACHINE_COMPILER_FAULT)
    list(PREPEND candidates "${QEL_BUILD_MACHINE_COMPILER}")
  endif()
  set(avoided_path)
  if(NOT "${avoided}" STREQUAL "")
    find_program(avoided_program NAMES "${avoided}" NO_CACHE NO_CMAKE_FIND_ROOT_PATH)
    if(avoided_program)
      file(REAL_PATH "${avoided_program}" avoided_path)
    endif()
  endif()
  qel_program_kind(ours ${CMAKE_COMMAND})
  set(probe ${CMAKE_BINARY_DIR}/qelgen/probe)
  file(WRITE ${probe}.cpp "int main() {}\n")
  foreach(candidate IN LISTS candidates)
    unset(program)
    find_program(program NAMES "${candidate}" NO_CACHE NO_CMAKE_FIND_ROOT_PATH)
    if(NOT program)
      continue()
    endif()
    file(REAL_PATH "${program}" path)
    if(path STREQUAL avoided_path)
      continue()
    endif()
    file(REMOVE ${probe})
    execute_process(COMMAND ${program} ${probe}.cpp -o ${probe}
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    set(kind)
    if(status EQUAL 0 AND EXISTS ${probe})
      qel_program_kind(kind ${probe})
    endif()
    # Its header first, as exec would hand a program for another machine to /bin/sh.
    if(kind AND kind STREQUAL ours)
      execute_process(COMMAND ${probe} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
      if(status EQUAL 0)
        set(${variable} "${program}" PARENT_SCOPE)
        break()
      endif()
    endif()
  endforeach()
  file(REMOVE ${probe} ${probe}.cpp)
endfunction()

# qel_generator_advice(<variable> <compiler to avoid>)
#
# Sets <variable> to what to do where no qelgen of these sources runs here: to set QEL_GENERATOR,
# or in a cross build CXX_FOR_BUILD, with a command that builds a qelgen alone, for the machine
# that builds, which names a compiler that makes programs for it, not <compiler to avoid>, where
# there is one. Where the build's own way failed, or in a cross build, the command also unsets the
# toolchain, the compiler and the flags that the environment gives, which may be another machine's.
# The command stands on a line of its own, which CMake does not break, so that it can be copied
# whole.
function(qel_generator_advice variable avoided)
  qel_find_build_machine_compiler(compiler "${avoided}")
  set(command "cmake -S ${QEL_SOURCE_DIR}/generator -B qelgen-build -DCMAKE_BUILD_TYPE=Release")
  if(compiler)
    string(APPEND command " -DCMAKE_CXX_COMPILER=${compiler}")
  endif()
  string(APPEND command " && cmake --build qelgen-build")
  if(CMAKE_CROSSCOMPILING OR NOT "${avoided}" STREQUAL "")
    list(JOIN QEL_TARGET_ENVIRONMENT " -u " unset)
    string(PREPEND command "env -u ${unset} ")
  endif()
  if(CMAKE_CROSSCOMPILING)
    string(CONCAT advice "This is a cross build, whose compiler, from the toolchain or CXX, makes "
      "programs for the target: set CXX_FOR_BUILD to a compiler for the machine that builds, or "
      "QEL_GENERATOR to ${QEL_GENERATOR_VERSION} built for it, as this command makes one "
      "(qelgen-build/qelgen):\n  ${command}")
  else()
    string(CONCAT advice "Set QEL_GENERATOR to ${QEL_GENERATOR_VERSION}, built from these "
      "sources with a compiler for the machine that builds, as this command makes one "
      "(qelgen-build/qelgen):\n  ${command}")
  endif()
  set(${variable} "${advice}" PARENT_SCOPE)
endfunction()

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
# Either must have been built from the sources beside this file, as qelgen --version says.
function(qel_find_generator variable)
  if(QEL_GENERATOR)
    if(NOT EXISTS ${QEL_GENERATOR} OR IS_DIRECTORY ${QEL_GENERATOR})
      message(FATAL_ERROR "QEL_GENERATOR names ${QEL_GENERATOR}, where there is no program")
    endif()
    # A qelgen built anew runs again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QEL_GENERATOR})
    qel_generator_fault(fault kind ${QEL_GENERATOR})
    if(fault)
      qel_generator_advice(advice "")
      message(FATAL_ERROR "QEL_GENERATOR names ${QEL_GENERATOR}, which ${fault}. ${advice}")
    endif()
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

  # In a cross build the libraries' compiler makes programs for another machine, so qelgen is
  # built as a native project, as QEL_TARGET_ENVIRONMENT and QEL_BUILD_MACHINE_COMPILER say. Where
  # it fails there, the messages say what to set, and why the compiler that CXX_FOR_BUILD names
  # is no help.
  set(native)
  set(compiler -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
  set(environment)
  set(named)
  set(named_fault)
  if(CMAKE_CROSSCOMPILING)
    set(native " for the machine that builds")
    set(compiler)
    if(QEL_BUILD_MACHINE_COMPILER)
      set(compiler -DCMAKE_CXX_COMPILER=${QEL_BUILD_MACHINE_COMPILER})
    endif()
    list(TRANSFORM QEL_TARGET_ENVIRONMENT PREPEND --unset= OUTPUT_VARIABLE unset)
    set(environment ${CMAKE_COMMAND} -E env ${unset})
    if(QEL_BUILD_MACHINE_COMPILER_FAULT)
      set(named " (${QEL_BUILD_MACHINE_COMPILER_FAULT})")
      set(named_fault "${QEL_BUILD_MACHINE_COMPILER_FAULT}. ")
    elseif(QEL_BUILD_MACHINE_COMPILER)
      set(named_fault "${QEL_BUILD_MACHINE_COMPILER_FAILED}. ")
    endif()
  endif()

  message(STATUS
    "Building qelgen, which writes the sources of the schema, in ${binary_dir}${native}")
  # Configured afresh whenever the build's generator or compiler is another than it was, or the
  # last configure of it failed.
  set(arguments -G ${CMAKE_GENERATOR} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY_RELEASE=${program_dir}
    ${compiler} -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM})
  set(arguments_file ${binary_dir}/configured-with.txt)
  if(EXISTS ${arguments_file})
    file(READ ${arguments_file} configured_with)
  endif()
  if(NOT configured_with STREQUAL "${arguments}" OR NOT EXISTS ${binary_dir}/CMakeCache.txt)
    file(REMOVE ${arguments_file})
    execute_process(
      COMMAND ${environment} ${CMAKE_COMMAND} --fresh -S ${source_dir} -B ${binary_dir} ${arguments}
      OUTPUT_VARIABLE output
      ERROR_VARIABLE output
      RESULT_VARIABLE status)
    # Where CMake finds no compiler, it advises setting CXX, which names the target's compiler in
    # a cross build: this says what to set in its place.
    if(NOT status EQUAL 0 AND CMAKE_CROSSCOMPILING
        AND output MATCHES "Tell CMake where to find the compiler")
      qel_generator_advice(advice "${QEL_BUILD_MACHINE_COMPILER}")
      message(FATAL_ERROR "No C++ compiler was found for the machine that builds, where qelgen, "
        "which writes the sources of the schema, runs${named}. ${advice}")
    elseif(NOT status EQUAL 0)
      qel_generator_failure(${binary_dir} "Configuring" "${output}" "${named_fault}")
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
    qel_generator_failure(${binary_dir} "Building" "${output}" "${named_fault}")
  endif()
  qel_generator_fault(fault kind ${program_dir}/qelgen)
  if(fault)
    # Where the compiler made a program for another machine, the message names it, and its
    # command does not. One of another version or other sources is no fault of the compiler.
    load_cache(${binary_dir} READ_WITH_PREFIX qelgen_ CMAKE_CXX_COMPILER)
    set(built_by)
    set(avoided)
    if(kind STREQUAL "foreign")
      set(avoided "${qelgen_CMAKE_CXX_COMPILER}")
      set(built_by "${qelgen_CMAKE_CXX_COMPILER}, which built it, makes programs for another \
machine as well. ")
      if(NOT CMAKE_CROSSCOMPILING)
        set(built_by "${qelgen_CMAKE_CXX_COMPILER}, which built it, makes programs for another \
machine, though no toolchain declares a cross build. ")
      endif()
    endif()
    if(kind STREQUAL "other")
      set(named_fault)
    elseif(CMAKE_CROSSCOMPILING AND QEL_BUILD_MACHINE_COMPILER)
      set(avoided "${QEL_BUILD_MACHINE_COMPILER}")
    endif()
    qel_generator_advice(advice "${avoided}")
    message(FATAL_ERROR "The qelgen built in ${binary_dir}${native} ${fault}. ${built_by}"
      "${named_fault}${advice}")
  endif()
  # The compiler that CXX_FOR_BUILD names has built qelgen, so the build keeps it.
  if(CMAKE_CROSSCOMPILING AND NOT "$ENV{CXX_FOR_BUILD}" STREQUAL "")
    set(QEL_CXX_FOR_BUILD "$ENV{CXX_FOR_BUILD}" CACHE INTERNAL
      "The CXX_FOR_BUILD that built qelgen last")
  endif()
endfunction()

# qel_generator_failure(<build directory> <what failed> <output> <fault of the compiler named>)
#
# Stops the configuration where configuring or building qelgen in <build directory> failed, with
# CMake's <output>; in a cross build with what to set, after why the compiler that CXX_FOR_BUILD
# names is no help, where it names one.
function(qel_generator_failure binary_dir what output named_fault)
  set(advice)
  if(CMAKE_CROSSCOMPILING)
    qel_generator_advice(advice "${QEL_BUILD_MACHINE_COMPILER}")
    set(advice "\n${named_fault}${advice}")
  endif()
  message(FATAL_ERROR "${what} qelgen in ${binary_dir} failed:\n${output}${advice}")
endfunction()

# qel_program_kind(<variable> <file>)
#
# Sets <variable> to what the ELF header of <file> says of the machine that it is made for: a list
# of its word size in bits, its byte order and its machine number; or to an empty list where
# <file> is no ELF file, as a script is not.
function(qel_program_kind variable file)
  file(READ ${file} header LIMIT 20 HEX)
  set(kind)
  if(header MATCHES "^7f454c46(0[12])(0[12])........................(..)(..)$")
    math(EXPR bits "${CMAKE_MATCH_1} * 32")
    if(CMAKE_MATCH_2 STREQUAL "01")
      set(order little-endian)
      math(EXPR machine "0x${CMAKE_MATCH_4}${CMAKE_MATCH_3}")
    else()
      set(order big-endian)
      math(EXPR machine "0x${CMAKE_MATCH_3}${CMAKE_MATCH_4}")
    endif()
    set(kind ${bits} ${order} ${machine})
  endif()
  set(${variable} ${kind} PARENT_SCOPE)
endfunction()

# The names of the machines that ELF numbers, which a message gives: the common ones.
set(QEL_ELF_MACHINES 2 SPARC 3 x86 4 m68k 8 MIPS 20 PowerPC 21 PowerPC64 22 S/390 40 ARM 43
  "SPARC V9" 50 IA-64 62 x86-64 183 AArch64 243 RISC-V 258 LoongArch)
# The machines whose kernel may run the programs of another, each before that one: its 32-bit kind.
set(QEL_ELF_COMPANIONS 62 3 183 40 21 20)

# qel_value_of(<variable> <key> <list>)
#
# Sets <variable> to what follows <key> in <list>, the name of a list of keys each before its
# value, or to nothing where <key> is none of its keys.
function(qel_value_of variable key list)
  list(FIND ${list} ${key} at)
  set(value)
  if(at GREATER_EQUAL 0 AND at MATCHES "[02468]$")
    math(EXPR at "${at} + 1")
    list(GET ${list} ${at} value)
  endif()
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# qel_describe_program_kind(<variable> <kind> <other kind>)
#
# Sets <variable> to the words for <kind>, as qel_program_kind gives it, beside <other kind>: its
# byte order only where the two differ in it.
function(qel_describe_program_kind variable kind other)
  list(GET kind 0 bits)
  list(GET kind 1 order)
  list(GET kind 2 machine)
  qel_value_of(name ${machine} QEL_ELF_MACHINES)
  if(NOT name)
    set(name "ELF machine ${machine}")
  endif()
  list(GET other 1 other_order)
  set(${variable} "${bits}-bit ${name}" PARENT_SCOPE)
  if(NOT order STREQUAL other_order)
    set(${variable} "${bits}-bit ${order} ${name}" PARENT_SCOPE)
  endif()
endfunction()

# qel_generator_fault(<variable> <kind variable> <qelgen>)
#
# Sets <variable> to nothing where <qelgen> runs here and says the version of this project and the
# fingerprint of the sources beside it, as its output is compiled with them; otherwise to why not,
# as the rest of a sentence of which <qelgen> is the subject, and <kind variable> to what is wrong:
# "foreign" for a program made for another machine, "other" for one that says another version or
# other sources, "broken" for one that says neither. A program made for another machine is told by
# its header, beside that of CMake, which runs here: before it runs where the kernel cannot start
# it, as exec would then hand it to /bin/sh as a script, and after it failed otherwise. One that a
# handler of binfmt_misc may start, or a 32-bit one of this machine, is run.
function(qel_generator_fault variable kind_variable qelgen)
  set(${variable} "" PARENT_SCOPE)
  qel_program_kind(theirs ${qelgen})
  qel_program_kind(ours ${CMAKE_COMMAND})
  set(foreign FALSE)
  if(theirs AND ours AND NOT theirs STREQUAL ours)
    set(foreign TRUE)
    qel_describe_program_kind(theirs_words "${theirs}" "${ours}")
    qel_describe_program_kind(ours_words "${ours}" "${theirs}")
    string(CONCAT foreign_answer "is a program for ${theirs_words}, and this machine runs those "
      "for ${ours_words}, so it cannot run here")
    list(GET theirs 1 2 their_machine)
    list(GET ours 1 2 our_machine)
    list(GET ours 2 our_number)
    qel_value_of(companion ${our_number} QEL_ELF_COMPANIONS)
    if(companion)
      list(GET ours 1 our_order)
      set(companion ${our_order} ${companion})
    endif()
    file(GLOB handlers /proc/sys/fs/binfmt_misc/*)
    list(FILTER handlers EXCLUDE REGEX "/(register|status)$")
    if(NOT their_machine STREQUAL our_machine AND NOT their_machine STREQUAL "${companion}"
        AND NOT handlers)
      set(${variable} "${foreign_answer}" PARENT_SCOPE)
      set(${kind_variable} foreign PARENT_SCOPE)
      return()
    endif()
  endif()
  execute_process(COMMAND ${qelgen} --version
    OUTPUT_VARIABLE said
    ERROR_VARIABLE said
    RESULT_VARIABLE status)
  string(STRIP "${said}" said)
  if(status EQUAL 0 AND said STREQUAL QEL_GENERATOR_VERSION)
    return()
  endif()
  set(kind broken)
  if(status EQUAL 0 AND said MATCHES "^qelgen ${QelKOVIX_VERSION}( |$)")
    set(kind other)
    string(CONCAT answer "is ${said}, and this project needs ${QEL_GENERATOR_VERSION}, built from "
      "its sources: a qelgen of the same version built from other sources writes other files")
  elseif(status EQUAL 0 AND said MATCHES "^qelgen [^\n]+$")
    set(kind other)
    set(answer "is ${said}, and this project needs ${QEL_GENERATOR_VERSION}")
  elseif(foreign)
    set(kind foreign)
    set(answer "${foreign_answer}")
  elseif(NOT status EQUAL 0 AND NOT status MATCHES "^[0-9]+$")
    set(answer "cannot run here (${status})")
  else()
    string(CONCAT answer "does not say its version, as ${QEL_GENERATOR_VERSION} does "
      "(qelgen --version answered ${status}: ${said})")
  endif()
  set(${variable} "${answer}" PARENT_SCOPE)
  set(${kind_variable} ${kind} PARENT_SCOPE)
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
# attributes and literals keep clear of as well. Last, in each mode, a listing as for a host
# without the build's flags, which tells qelgen which macros come from those flags, as it says.
function(qel_list_toolchain_macros variable)
  set(headers ${QEL_SOURCE_DIR}/cmake/StandardHeaders.h)
  set(posix_headers ${QEL_SOURCE_DIR}/cmake/PosixHeaders.h)
  file(GLOB project_headers CONFIGURE_DEPENDS ${QEL_SOURCE_DIR}/src/QelBase/*.h)

  if(CMAKE_CONFIGURATION_TYPES)
    set(configurations ${CMAKE_CONFIGURATION_TYPES})
  else()
    # The one that is built first, so that a fault of the flags is said at its listing.
    set(configurations ${CMAKE_BUILD_TYPE} Debug Release RelWithDebInfo MinSizeRel)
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
  set(own -I${QEL_SOURCE_DIR}/src -include QelBase/QelBase.h)
  foreach(mode IN LISTS QEL_LANGUAGE_MODES)
    foreach(name flags IN ZIP_LISTS names flag_sets)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      set(listing ${CMAKE_BINARY_DIR}/qelgen/macros-${mode}-${name})
      set(headers_of_host)
      if(name STREQUAL "host")
        set(headers_of_host ${own})
      endif()
      list(APPEND listings ${listing}.txt ${listing}-posix.txt)
      list(APPEND commands
        COMMAND ${CMAKE_CXX_COMPILER} ${flags} -std=${mode} -w -dM -E -x c++ ${headers_of_host}
          ${headers} -o ${listing}.txt.new
        COMMAND ${CMAKE_CXX_COMPILER} ${flags} -std=${mode} -w -dM -E -x c++ ${posix_headers}
          -o ${listing}-posix.txt.new)
    endforeach()
  endforeach()
  foreach(mode IN LISTS QEL_LANGUAGE_MODES)
    set(listing ${CMAKE_BINARY_DIR}/qelgen/macros-${mode}-without-flags)
    list(APPEND listings ${listing}.txt)
    list(APPEND commands
      COMMAND ${CMAKE_CXX_COMPILER} ${QEL_HOST_FLAGS} -std=${mode} -w -dM -E -x c++ ${own}
        -DQEL_LISTING_WITHOUT_BUILD_FLAGS ${headers} -o ${listing}.txt.new)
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
