# Cross-compiles for 64-bit Windows with Debian's mingw-w64 toolchain (the
# posix thread model, which the C++ standard library's threads need), and
# runs the built programs under wine, so that ctest works as at home.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CUBRIX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CUBRIX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CUBRIX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${CUBRIX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CUBRIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: no libstdc++, libgcc or winpthread DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(CUBRIX_WINE NAMES wine wine64)
if(CUBRIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CUBRIX_WINE})
endif()
