# The installed layout (cmake --install BUILD [--prefix P], DESTDIR honoured):
#   P/lib/quelto/   the program folder: both executables, the libraries, the browser and network
#                   modules (RUNPATH $ORIGIN), the data files, dict/ with links to the system's
#                   Hunspell dictionaries
#   P/bin/quelto    a relative link to ../lib/quelto/Quelto
#   P/share/        the desktop entry, the icons and the AppStream file
# The message catalogues are compiled into libquelto_core. The FTPS client certificate files
# are the user's own: none is installed.
set(QUELTO_INSTALL_DIR "lib/quelto")

install(TARGETS Quelto Restarter
  RUNTIME DESTINATION "${QUELTO_INSTALL_DIR}")
install(TARGETS quelto_core quelto_platform quelto_foundation quelto_publishing quelto_editor quelto_webengine
  quelto_network
  LIBRARY DESTINATION "${QUELTO_INSTALL_DIR}")

file(GLOB quelto_data_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/editor/data/*")
install(FILES ${quelto_data_files} DESTINATION "${QUELTO_INSTALL_DIR}")

install(FILES "${QUELTO_DESKTOP_FILE}" DESTINATION share/applications)
install(FILES "${QUELTO_METAINFO_FILE}" DESTINATION share/metainfo)
install(FILES "${QUELTO_ICON_SVG}" DESTINATION share/icons/hicolor/scalable/apps
  RENAME "${QUELTO_APP_ID}.svg")
install(FILES "${QUELTO_ICON_PNG}" DESTINATION share/icons/hicolor/48x48/apps)

# The links, made at install time below DESTDIR and the prefix of that moment; a dictionary
# joins when the system has both of its files.
install(CODE "
  set(program_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QUELTO_INSTALL_DIR}\")
  file(MAKE_DIRECTORY \"\${program_dir}/dict\")
  foreach(lang ${QUELTO_DICTIONARIES})
    if(EXISTS \"${QUELTO_HUNSPELL_DIR}/\${lang}.aff\" AND EXISTS \"${QUELTO_HUNSPELL_DIR}/\${lang}.dic\")
      foreach(ext aff dic)
        message(STATUS \"Installing: \${program_dir}/dict/\${lang}.\${ext} -> ${QUELTO_HUNSPELL_DIR}/\${lang}.\${ext}\")
        file(CREATE_LINK \"${QUELTO_HUNSPELL_DIR}/\${lang}.\${ext}\" \"\${program_dir}/dict/\${lang}.\${ext}\" SYMBOLIC)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${program_dir}/dict/\${lang}.\${ext}\")
      endforeach()
    else()
      message(STATUS \"No dictionary \${lang} in ${QUELTO_HUNSPELL_DIR}: not linked\")
    endif()
  endforeach()
  set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/quelto\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  message(STATUS \"Installing: \${link} -> ../${QUELTO_INSTALL_DIR}/Quelto\")
  file(CREATE_LINK \"../${QUELTO_INSTALL_DIR}/Quelto\" \"\${link}\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")
")
