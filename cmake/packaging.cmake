# Release packages made by `cpack`: a Debian package and a .tar.gz of the
# same installed tree. The version is the project's own.
#
# cpack also runs this file as its pre-build script, in the staged tree,
# for each package it makes; that part comes first and stops there.
if(DEFINED CPACK_TEMPORARY_INSTALL_DIRECTORY)
  # Debian wants a game in games/ and its own papers in the package: the
  # manual page compressed, the licence as a machine-readable copyright file
  # and a compressed changelog. A plain `cmake --install` and the .tar.gz go
  # without them.
  if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(cubrix_gzip gzip REQUIRED)
    set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
    file(MAKE_DIRECTORY ${staged}/games)
    file(RENAME ${staged}/${CPACK_CUBRIX_BINDIR}/cubrix ${staged}/games/cubrix)
    file(GLOB left_in_bindir ${staged}/${CPACK_CUBRIX_BINDIR}/*)
    if(NOT left_in_bindir)
      file(REMOVE_RECURSE ${staged}/${CPACK_CUBRIX_BINDIR})
    endif()
    set(docdir ${staged}/${CPACK_CUBRIX_DOCDIR})
    set(page ${staged}/${CPACK_CUBRIX_MANDIR}/man6/cubrix.6)
    # -n keeps name and time out of the header, so rebuilds are identical.
    execute_process(COMMAND ${cubrix_gzip} -9nf ${page} COMMAND_ERROR_IS_FATAL ANY)
    file(COPY_FILE ${CPACK_CUBRIX_DEBIAN_DIR}/copyright ${docdir}/copyright)
    execute_process(COMMAND ${cubrix_gzip} -9nc ${CPACK_CUBRIX_DEBIAN_DIR}/changelog
      OUTPUT_FILE ${docdir}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
    file(CHMOD ${docdir}/copyright ${docdir}/changelog.gz
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  return()
endif()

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
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_FILE})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The Debian papers, made here from the licence and the project's version
# for the pre-build part above.
set(CPACK_CUBRIX_DEBIAN_DIR ${PROJECT_BINARY_DIR}/debian)
set(CPACK_CUBRIX_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_CUBRIX_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_CUBRIX_MANDIR ${CMAKE_INSTALL_MANDIR})

file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${license}")
set(copyright_holders ${CMAKE_MATCH_1})
# The permission text follows the title and the copyright line; in the
# copyright file it is indented, with " ." for its empty lines.
string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" license_text "${license}")
string(REGEX REPLACE "\n+$" "" license_text "${license_text}")
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text " ${license_text}")
file(CONFIGURE OUTPUT ${CPACK_CUBRIX_DEBIAN_DIR}/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: cubrix

Files: *
Copyright: @copyright_holders@
License: Expat
@license_text@
")

# Honours SOURCE_DATE_EPOCH, so a rebuilt package is the same package.
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(CONFIGURE OUTPUT ${CPACK_CUBRIX_DEBIAN_DIR}/changelog @ONLY CONTENT
"cubrix (@PROJECT_VERSION@) unstable; urgency=medium

  * Release @PROJECT_VERSION@.

 -- @CPACK_PACKAGE_CONTACT@  @changelog_date@
")

include(CPack)
