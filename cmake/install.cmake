# Where `cmake --install` puts the program, its manual page and its papers.
# Paths come from GNUInstallDirs, so CMAKE_INSTALL_PREFIX, DESTDIR and the
# CMAKE_INSTALL_<dir> overrides all apply.
include(GNUInstallDirs)

install(TARGETS cubrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/cubrix.6
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The browser version, cubrix.html from the web build (the preset web), so
# that every package carries it too; scripts/lib/web_page.sh builds it.
set(CUBRIX_WEB_PAGE "" CACHE FILEPATH "cubrix.html from the web build, installed under share/cubrix")
if(CUBRIX_WEB_PAGE)
  if(NOT EXISTS ${CUBRIX_WEB_PAGE})
    message(FATAL_ERROR "CUBRIX_WEB_PAGE names ${CUBRIX_WEB_PAGE}, which is not there: build the preset web first")
  endif()
  install(FILES ${CUBRIX_WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/cubrix)
endif()
