# What `cmake --install` puts where (GNUInstallDirs), and the copy of the
# help pages the build tree keeps in the same place relative to bin/.

# The help pages beside the programs in the build tree, as installed.
file(GLOB DORVANE_HELP_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/help/*)
cmake_path(ABSOLUTE_PATH DORVANE_HELP_RELATIVE_DIR
           BASE_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} NORMALIZE
           OUTPUT_VARIABLE build_help_dir)
set(build_help_pages)
foreach(page IN LISTS DORVANE_HELP_PAGES)
  get_filename_component(page_name ${page} NAME)
  list(APPEND build_help_pages ${build_help_dir}/${page_name})
endforeach()
add_custom_command(OUTPUT ${build_help_pages}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${build_help_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${DORVANE_HELP_PAGES} ${build_help_dir}
  DEPENDS ${DORVANE_HELP_PAGES}
  COMMENT "Copying the help pages")
add_custom_target(dorvane_help_pages ALL DEPENDS ${build_help_pages})
add_dependencies(dorvane dorvane_help_pages)

# dorvane-cli hands the commands it lacks to dorvane-cli-full in its own
# folder, so both go to bin/.
install(TARGETS dorvane dorvane-cli dorvane-cli-full RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/dorvane/help)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/dorvane)
# The README with the pages and pictures it links to (the user guide, the
# benchmark figures), in the same places relative to it as in the sources.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/dorvane)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/dorvane/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "help" EXCLUDE)

# `make package` (cpack in the build folder): a Debian package of the
# installation, its dependencies read from the programs' shared libraries
# by dpkg-shlibdeps. Qt loads its SQL drivers and image formats as plugins,
# which no program links: those are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Harnwick)
set(CPACK_PACKAGE_CONTACT "Dorvane developers <dorvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-pane database commander for dBASE, Paradox, SQLite and SQL servers")
set(CPACK_PACKAGE_DESCRIPTION
    "Dorvane browses folders of dBASE and Paradox tables, SQLite files and\nPostgreSQL, MariaDB, Firebird and ODBC databases in two panes, copies\nrecords between them, designs and runs queries and prints reports.\ndorvane-cli does the same work from the shell.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libqt6sql6-psql, libqt6sql6-mysql, libqt6sql6-ibase, libqt6sql6-odbc, qt6-image-formats-plugins")
include(CPack)
