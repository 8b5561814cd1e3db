# quelto_add_library(NAME DIRS dir... [EXCLUDE unit...] LINKS lib...)
# Builds one shared library from every .cpp/.h/.qrc below the given source folders,
# so that new units join their library without editing a list. EXCLUDE names units
# (paths below the source root without extension) built elsewhere: the Core units, so
# that no file is compiled into two libraries (its statics would exist twice).
function(quelto_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;LINKS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.qrc")
    foreach(file IN LISTS found)
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${file}")
      string(REGEX REPLACE "\\.(cpp|h)$" "" unit "${rel}")
      if(NOT unit IN_LIST ARG_EXCLUDE)
        list(APPEND sources "${file}")
      endif()
    endforeach()
  endforeach()
  add_library(${name} SHARED ${sources})
  quelto_automoc_follows_sources(${name} ${sources})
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
