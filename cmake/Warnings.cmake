# A strict warning set for all of korvid's own code.
add_library(korvid_warnings INTERFACE)
target_compile_options(korvid_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wnon-virtual-dtor -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
# Clang's -Wconversion takes in the changes of signedness that GCC's leaves out in C++; the page's
# build (emscripten's clang) holds the code to what the native build holds it to.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(korvid_warnings INTERFACE -Wno-sign-conversion)
endif()
# GCC 12 reports std::string concatenations as overlapping copies at -O2 (GCC bug 105651).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(korvid_warnings INTERFACE -Wno-restrict)
endif()
# The sanitizers' instrumentation makes GCC's flow warnings misfire inside the standard library;
# the plain build is the one that holds the code to no warnings.
if(KORVID_WERROR AND NOT KORVID_SANITIZE)
  target_compile_options(korvid_warnings INTERFACE -Werror)
endif()
# Under the sanitizers' instrumentation GCC 12 reports the standard library's own std::function
# moves inside <regex> as maybe uninitialized; the plain build keeps the check.
if(KORVID_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(korvid_warnings INTERFACE -Wno-maybe-uninitialized)
endif()
