# The Core library: the units that need Qt Core alone, whatever folder they live in.
# A unit is its path below the source root without extension; its .h and .cpp (whichever
# exist) are built into libquelto_core and left out of the library of their folder.
# A unit joins by one line here (and a cmake re-run), once it and every project header it
# includes need nothing but Qt Core: the library links with --no-undefined, so a call into
# Qt Gui or Widgets from a Core unit is a link error, not a hope. Its test then links only
# the Core library (tests/CMakeLists.txt maps tests/<path>/tst_<Unit> to the unit <path>/<Unit>).
set(QUELTO_CORE_UNITS
  platform/DesktopEntry
  platform/DialogTypes
  platform/FileIdentity
  platform/Format
  platform/HunspellLib
  platform/LanguageIds
  platform/OpenSslLib
  platform/PosixSignals
  platform/Result
  platform/SaveFile
  platform/SynDocument
  platform/SynEditTypes
  platform/SynUnicode
  platform/Win1252
  platform/ftp/FtpProtocol
  platform/ftp/FtpSession
  platform/ftp/FtpTransport
  foundation/AesLib
  foundation/CBFunctions
  foundation/Crypt
  foundation/FileUtils
  foundation/GnuGetText
  foundation/Hashes
  foundation/IniFileUtils
  foundation/InitProg
  foundation/LongWork
  foundation/NumberUtils
  foundation/PathUtils
  foundation/SettingsHub
  foundation/StringUtils
  foundation/TextFilter
  foundation/WinApiUtils
  foundation/WinShell
  publishing/FtpCopyUtils
  publishing/FtpUtils
  # parts of the FTP client's unit, one job each
  publishing/FtpConnect
  publishing/FtpFolders
  publishing/FtpTimeStamps
  # companions of window units: their rules, tested without a window
  foundation/dialogs/ShowMemoRules
  editor/HtmlOptTypes
  editor/KeyFilePasswordRules
  editor/QueltoMDIRules
  # the editor's file, search and template logic
  editor/AnchorReader
  editor/MacroFile
  editor/QueltofrmSettings
  editor/QueltofrmTemplates
  editor/QueltofrmTypes
  editor/SearchInFiles
  editor/TransferLog
  editor/insert/HtmlCharList
  editor/insert/HtmlConvert
)

# The source files of the units in QUELTO_CORE_UNITS, absolute.
function(quelto_core_sources out)
  set(sources)
  foreach(unit IN LISTS QUELTO_CORE_UNITS)
    set(found FALSE)
    foreach(ext h cpp)
      if(EXISTS "${PROJECT_SOURCE_DIR}/${unit}.${ext}")
        list(APPEND sources "${PROJECT_SOURCE_DIR}/${unit}.${ext}")
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "Core unit ${unit} has neither ${unit}.h nor ${unit}.cpp")
    endif()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# What holds a target to Qt Core: Qt Core as its only Qt library, and no symbol left for
# the program or another library to supply (a shared library on Linux links with unresolved
# symbols, and Qt Core's include path is the Qt root, so <QtWidgets/QWidget> compiles).
function(quelto_hold_to_core target)
  target_link_libraries(${target} PUBLIC Qt6::Core)
  target_link_options(${target} PRIVATE "LINKER:--no-undefined")
endfunction()

function(quelto_add_core_library name)
  quelto_core_sources(sources)
  add_library(${name} SHARED ${sources})
  quelto_automoc_follows_sources(${name} ${sources})
  quelto_generated_code_unsanitized(${name})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  quelto_hold_to_core(${name})
  target_link_libraries(${name} PRIVATE
    PkgConfig::PCRE2 ${CMAKE_DL_LIBS})
  # OpenSSL: its headers only; platform/OpenSslLib loads the libraries on first use.
  target_include_directories(${name} PRIVATE ${OPENSSL_INCLUDE_DIR})
  # Version block of the executables (read back by ReadVersionInfo and the about box).
  target_compile_definitions(${name} PUBLIC
    QUELTO_VERSION="${PROJECT_VERSION}"
    QUELTO_COMPANY="${QUELTO_COMPANY}"
    QUELTO_DESCRIPTION="${QUELTO_DESCRIPTION}"
    QUELTO_COPYRIGHT="${QUELTO_COPYRIGHT}"
    QUELTO_COMMENTS="${QUELTO_COMMENTS}"
    QUELTO_CONTACT="${QUELTO_CONTACT}")
endfunction()
