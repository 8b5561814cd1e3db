# quelto_add_library(NAME DIRS dir... [EXCLUDE unit...] LINKS lib...)
# Builds one shared library from every .cpp/.h/.qrc below the given source folders,
# so that new units join their library without editing a list. EXCLUDE names units
# (paths below the source root without extension) built elsewhere: the Core units, so
# that no file is compiled into two libraries (its statics would exist twice).
function(quelto_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;LINKS" ${ARGN})
  set(sources)
  set(resources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.qrc")
    foreach(file IN LISTS found)
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${file}")
      string(REGEX REPLACE "\\.(cpp|h)$" "" unit "${rel}")
      if(file MATCHES "\\.qrc$")
        list(APPEND resources "${file}")
      elseif(NOT unit IN_LIST ARG_EXCLUDE)
        list(APPEND sources "${file}")
      endif()
    endforeach()
  endforeach()
  # Resources through rcc here rather than AUTORCC, so that their code has a known name.
  set(resource_code)
  if(resources)
    qt6_add_resources(resource_code ${resources})
  endif()
  add_library(${name} SHARED ${sources} ${resource_code})
  quelto_automoc_follows_sources(${name} ${sources})
  quelto_generated_code_unsanitized(${name} ${resource_code})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# Automoc of a target reruns only when a header it read changes, so a unit that moved to
# another library keeps its old moc output here too (its meta-object then exists twice:
# an ODR violation). When the target's sources changed since the last configure, its
# automoc output is dropped, so that the next build makes it afresh.
function(quelto_automoc_follows_sources name)
  list(JOIN ARGN "\n" listing)
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}_sources.txt")
  set(old "")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" old)
  endif()
  if(NOT old STREQUAL listing)
    file(REMOVE_RECURSE "${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen")
    file(WRITE "${stamp}" "${listing}")
  endif()
endfunction()

# Sanitizers write the name of each compiled file into the binary, and the generated code
# (moc, rcc) lies in the build folder, so a sanitized library would name the build folder
# once installed. The generated code is Qt's, not ours: it is built without them.
function(quelto_generated_code_unsanitized name)
  if(NOT QUELTO_SANITIZE)
    return()
  endif()
  set_source_files_properties(
    "${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp" ${ARGN}
    TARGET_DIRECTORY ${name}
    PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all")
endfunction()
