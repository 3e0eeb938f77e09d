# `cmake --build build --target doc`: the HTML reference of the C interface,
# made by Doxygen from the comments in tqreader.h, in build/doc/html. Doxygen's
# warnings (an undocumented function or parameter, for one) go to
# build/doc/warnings.log, which stays empty while every function is documented.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  message(STATUS "HTML reference: no doc target (Doxygen not found)")
  return()
endif()

set(DOXYGEN_PROJECT_NAME tqreader)
set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
set(DOXYGEN_PROJECT_BRIEF "Driver library for the serial card reader")
set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/doc)
set(DOXYGEN_OPTIMIZE_OUTPUT_FOR_C YES)
set(DOXYGEN_FULL_PATH_NAMES NO)
set(DOXYGEN_SORT_MEMBER_DOCS NO)
set(DOXYGEN_GENERATE_TREEVIEW YES)
set(DOXYGEN_USE_MDFILE_AS_MAINPAGE README.md)
# The export and calling-convention macros are the header's business, not
# the reader's: leave them out.
set(DOXYGEN_MACRO_EXPANSION YES)
set(DOXYGEN_EXPAND_ONLY_PREDEF YES)
set(DOXYGEN_PREDEFINED "TQ_API=" "TQ_CALL=")
set(DOXYGEN_EXCLUDE_SYMBOLS TQ_API TQ_CALL)
set(DOXYGEN_WARN_NO_PARAMDOC YES)
set(DOXYGEN_WARN_LOGFILE ${PROJECT_BINARY_DIR}/doc/warnings.log)
doxygen_add_docs(doc README.md include/tqreader.h include/tqreader_ext.h
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "HTML reference of the C interface in ${PROJECT_BINARY_DIR}/doc/html")
