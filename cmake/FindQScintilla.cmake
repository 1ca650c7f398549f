# Finds QScintilla for Qt 6 (Debian: libqscintilla2-qt6-dev), the editing
# component of the SQL editor, and publishes it as QScintilla::QScintilla.
#
#   QScintilla_FOUND, QScintilla_INCLUDE_DIR, QScintilla_LIBRARY,
#   QScintilla_VERSION (from QSCINTILLA_VERSION_STR in qsciglobal.h)

find_path(QScintilla_INCLUDE_DIR
  NAMES Qsci/qsciscintilla.h
  HINTS ${Qt6Core_INCLUDE_DIRS} ${QT6_INSTALL_PREFIX}/include
  PATH_SUFFIXES qt6 x86_64-linux-gnu/qt6 aarch64-linux-gnu/qt6)

find_library(QScintilla_LIBRARY
  NAMES qscintilla2_qt6 qscintilla2-qt6)

if(QScintilla_INCLUDE_DIR AND EXISTS "${QScintilla_INCLUDE_DIR}/Qsci/qsciglobal.h")
  file(STRINGS "${QScintilla_INCLUDE_DIR}/Qsci/qsciglobal.h" _qsci_version_line
       REGEX "^#define[ \t]+QSCINTILLA_VERSION_STR[ \t]+\"[^\"]*\"")
  string(REGEX REPLACE ".*\"([^\"]*)\".*" "\\1" QScintilla_VERSION "${_qsci_version_line}")
  unset(_qsci_version_line)
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QScintilla
  REQUIRED_VARS QScintilla_LIBRARY QScintilla_INCLUDE_DIR
  VERSION_VAR QScintilla_VERSION)

if(QScintilla_FOUND AND NOT TARGET QScintilla::QScintilla)
  # Global: every library that links the widgets reaches it.
  add_library(QScintilla::QScintilla UNKNOWN IMPORTED GLOBAL)
  set_target_properties(QScintilla::QScintilla PROPERTIES
    IMPORTED_LOCATION "${QScintilla_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QScintilla_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "Qt6::Widgets;Qt6::PrintSupport")
endif()

mark_as_advanced(QScintilla_INCLUDE_DIR QScintilla_LIBRARY)
