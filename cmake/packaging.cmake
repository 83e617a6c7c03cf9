# Release packages made by `cpack`: a Debian package and a .tar.gz of the
# same installed tree. The version is the project's own; the pre-build
# script cmake/debian-layout.cmake gives the Debian package its own layout.
set(CPACK_PACKAGE_NAME cubrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The cubrix developers")
set(CPACK_PACKAGE_CONTACT "The cubrix developers <cubrix@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dice roller and 16-bit calculator for role-playing players")
set(CPACK_PACKAGE_DESCRIPTION
  "A small 80-column console program for tabletop role-playing players. From
one numbered main menu it rolls a die with any number of sides, works a
four-function calculator on 16-bit integers, shows its credits and closes.
It reads the keyboard raw, edits each answer in place, points at a mistyped
character with a box-drawn arrow and two tones, and also runs in pipes.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-layout.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The Debian papers, made from their templates for the pre-build script.
set(CPACK_CUBRIX_DEBIAN_DIR ${PROJECT_BINARY_DIR}/debian)
set(CPACK_CUBRIX_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_CUBRIX_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_CUBRIX_MANDIR ${CMAKE_INSTALL_MANDIR})
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${CPACK_CUBRIX_DEBIAN_DIR}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides ${CPACK_CUBRIX_DEBIAN_DIR}/lintian-overrides COPYONLY)
# Honours SOURCE_DATE_EPOCH, so a rebuilt package is the same package.
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${CPACK_CUBRIX_DEBIAN_DIR}/changelog @ONLY)

include(CPack)
