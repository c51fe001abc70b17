# qel_generate(<target> <schema directory> <output directory>)
#
# Adds <target>, which runs the generator, and sets <target>_SOURCES to the sources to compile.
#
# The generator leaves unchanged files alone, so a stamp is the output and the files are byproducts.
# Ninja decides what is out of date before it runs anything: it recompiles the users of a changed
# header in the same run only if it was told who writes that header. Hence we list every file, from
# the names in the schema, and configure again when the schema changes.
function(qel_generate target schema_dir output_dir)
  file(GLOB_RECURSE schema_files CONFIGURE_DEPENDS RELATIVE ${schema_dir} ${schema_dir}/*.schema)

  set(sources
    frame/LoadOrder.cpp
    inverse/ResolutionSteps.cpp
    registration/Init0.cpp
    registration/Init1.cpp
    registration/Init2.cpp
    registration/Init3.cpp
    visitor/VisitMethods.cpp)
  set(included QelKOVIX.h visitor/EXPRESS_CLASSES_KOVIX_Visitor.h)

  set(class_pattern "\n(entity|enumeration|select)[ \t]+([A-Z0-9_]+)")
  foreach(file IN LISTS schema_files)
    file(READ ${schema_dir}/${file} text)
    string(REGEX MATCHALL ${class_pattern} declarations "\n${text}")
    foreach(declaration IN LISTS declarations)
      string(REGEX MATCH ${class_pattern} match "${declaration}")
      set(directory types)
      if(CMAKE_MATCH_1 STREQUAL "entity")
        cmake_path(GET file PARENT_PATH directory)
      endif()
      list(APPEND included ${directory}/${CMAKE_MATCH_2}.h ${directory}/${CMAKE_MATCH_2}.cpp)
      list(APPEND sources ${directory}/Unity.cpp)
    endforeach()
  endforeach()

  foreach(list IN ITEMS sources included)
    list(REMOVE_DUPLICATES ${list})
    list(TRANSFORM ${list} PREPEND ${output_dir}/)
  endforeach()
  list(TRANSFORM schema_files PREPEND ${schema_dir}/)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${schema_files})

  # Make does not notice that a dependency is gone; it does notice that this list has changed.
  set(listing ${CMAKE_CURRENT_BINARY_DIR}/${target}.inputs)
  file(CONFIGURE OUTPUT ${listing} CONTENT "@schema_files@" @ONLY)

  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp)
  add_custom_command(OUTPUT ${stamp}
    BYPRODUCTS ${sources} ${included}
    COMMAND qelgen ${schema_dir} ${output_dir}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS qelgen ${schema_files} ${listing}
    COMMENT "Generating C++ from the schema"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${stamp})
  set(${target}_SOURCES ${sources} PARENT_SCOPE)
endfunction()
