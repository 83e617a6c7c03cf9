# cpack's pre-build script: run in the staged tree of each package it makes.
# Debian wants a game in games/ and its own papers in the package: the
# manual page compressed, the copyright file and a compressed changelog. A
# plain `cmake --install` and the .tar.gz go without them.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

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
set(overrides ${staged}/share/lintian/overrides)
file(MAKE_DIRECTORY ${overrides})
file(COPY_FILE ${CPACK_CUBRIX_DEBIAN_DIR}/lintian-overrides ${overrides}/cubrix)
file(CHMOD ${docdir}/copyright ${docdir}/changelog.gz ${overrides}/cubrix
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
