# The warnings that every target builds with, as the interface target
# cubrix_warnings; CUBRIX_WERROR makes them errors. Included by the program's
# build and by the benchmark's.
option(CUBRIX_WERROR "Treat compiler warnings as errors" OFF)

add_library(cubrix_warnings INTERFACE)
if(MSVC)
  target_compile_options(cubrix_warnings INTERFACE
    /W4 /permissive- $<$<BOOL:${CUBRIX_WERROR}>:/WX>)
else()
  target_compile_options(cubrix_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    $<$<BOOL:${CUBRIX_WERROR}>:-Werror>
    # GCC 12 reports bogus overlaps inside std::string at -O2 and above.
    $<$<AND:$<COMPILE_LANG_AND_ID:CXX,GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
endif()
