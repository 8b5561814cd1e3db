# cmake -DOUT_DIR=<folder> -P LfMessages.cmake <fragment.po>...
# Copies catalogue fragments into OUT_DIR with the message line ends written as LF. The
# program's message ids carry CR LF where their texts break lines, and its look-up drops every
# CR before it asks the catalogue: the compiled catalogue must hold the LF forms, and the
# gettext tools, which refuse to keep CR in a message, must never see one.
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 4 ${last})
  set(src "${CMAKE_ARGV${i}}")
  get_filename_component(name "${src}" NAME)
  file(READ "${src}" text)
  string(REPLACE [[\r\n]] [[\n]] text "${text}")
  string(REPLACE [[\r]] "" text "${text}")
  file(WRITE "${OUT_DIR}/${name}" "${text}")
endforeach()
