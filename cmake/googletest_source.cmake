# GoogleTest built for the target from the sources the distribution ships
# (Debian: googletest), for targets whose GoogleTest is not installed: a
# cross-build for Windows, or for 32-bit Linux, where the host's own
# libgtest (64-bit) cannot be linked.
set(TQ_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, built for the target")
if(NOT EXISTS ${TQ_GOOGLETEST_SOURCE_DIR}/googletest/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest for the target, and no sources in "
                      "${TQ_GOOGLETEST_SOURCE_DIR} (Debian: apt-get install googletest)")
endif()
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${TQ_GOOGLETEST_SOURCE_DIR}/googletest ${CMAKE_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL SYSTEM)
if(NOT TARGET GTest::gtest)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()
