# Where `cmake --install` puts the program, its manual page and its papers.
# Paths come from GNUInstallDirs, so CMAKE_INSTALL_PREFIX, DESTDIR and the
# CMAKE_INSTALL_<dir> overrides all apply.
include(GNUInstallDirs)

install(TARGETS cubrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/cubrix.6
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
