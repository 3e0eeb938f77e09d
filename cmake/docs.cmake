# `cmake --build build --target doc`: the HTML manual, made by Doxygen in
# build/doc/html: README.md as the main page, the guides of docs/ as its
# pages, and the reference of the C interface from the comments in
# tqreader.h and tqreader_ext.h. Doxygen's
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
set(DOXYGEN_FILE_PATTERNS *.md *.h)
# The guides' code blocks carry a mark after their language (```sh example,
# tests/docs/run_doc_examples.py); Doxygen takes the first word and shows the
# block. A guide's own title is its page title.
set(DOXYGEN_MARKDOWN_SUPPORT YES)
# The export and calling-convention macros are the header's business, not
# the reader's: leave them out.
set(DOXYGEN_MACRO_EXPANSION YES)
set(DOXYGEN_EXPAND_ONLY_PREDEF YES)
set(DOXYGEN_PREDEFINED "TQ_API=" "TQ_CALL=")
set(DOXYGEN_EXCLUDE_SYMBOLS TQ_API TQ_CALL)
set(DOXYGEN_WARN_NO_PARAMDOC YES)
set(DOXYGEN_WARN_LOGFILE ${PROJECT_BINARY_DIR}/doc/warnings.log)
file(GLOB tq_guides RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
doxygen_add_docs(doc README.md ${tq_guides} include/tqreader.h include/tqreader_ext.h
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "HTML manual (README, guides, C reference) in ${PROJECT_BINARY_DIR}/doc/html")
