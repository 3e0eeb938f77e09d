# The test programs of a Windows build: GoogleTest as installed for the
# target (MSYS2: mingw-w64-ucrt-x86_64-gtest), or else built from the
# sources the distribution ships (Debian: googletest); on Linux every
# program runs under Wine (the toolchain's emulator) in a Wine prefix of the
# build's own.

find_package(GTest QUIET)
if(NOT GTest_FOUND)
  include(${CMAKE_CURRENT_LIST_DIR}/googletest_source.cmake)
endif()

include(GoogleTest)

# The Wine prefix every test runs in, made once per build folder by the
# test wine.prefix before all others (wineboot takes seconds, every later
# start of Wine a fraction of one), with COM7 mapped to where the end-to-end
# tests' simulated reader puts its pseudo-terminal. wine.prefix also starts
# the prefix's server, and wine.prefix.stop stops it after the last test.
set(TQ_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "Wine prefix of the tests")
set(TQ_WINE_COM7 ${CMAKE_BINARY_DIR}/wine-com7)
set(TQ_WINE_ENVIRONMENT WINEPREFIX=${TQ_WINE_PREFIX} WINEDEBUG=-all)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(prefix_script ${PROJECT_SOURCE_DIR}/tests/wine/wine_prefix.sh)
  add_test(NAME wine.prefix
    COMMAND ${prefix_script} start ${CMAKE_CROSSCOMPILING_EMULATOR} ${TQ_WINE_PREFIX}
            ${TQ_WINE_COM7})
  add_test(NAME wine.prefix.stop COMMAND ${prefix_script} stop ${TQ_WINE_PREFIX})
  set_tests_properties(wine.prefix PROPERTIES
    FIXTURES_SETUP wine_prefix ENVIRONMENT "${TQ_WINE_ENVIRONMENT}")
  set_tests_properties(wine.prefix.stop PROPERTIES FIXTURES_CLEANUP wine_prefix)
endif()

# Runs the given tests (added in the calling folder) in the build's Wine
# prefix, once it is made.
function(tq_under_wine)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set_tests_properties(${ARGN} PROPERTIES
      FIXTURES_REQUIRED wine_prefix ENVIRONMENT "${TQ_WINE_ENVIRONMENT}")
  endif()
endfunction()

# Cross-built, each test program runs once, whole, as one test: asking every
# program for its test cases and starting Wine for each one would take
# minutes.
if(CMAKE_CROSSCOMPILING)
  function(gtest_discover_tests target)
    add_test(NAME ${target} COMMAND ${target})
    tq_under_wine(${target})
  endfunction()
endif()
