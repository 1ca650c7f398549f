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
