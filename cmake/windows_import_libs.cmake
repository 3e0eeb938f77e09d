# The import libraries of tqreader.dll, for the two toolchains a Windows
# program is built with, and the .def they are made from:
#   libtqreader.dll.a  MinGW-w64 (-ltqreader)
#   tqreader.lib       Visual Studio (link with it as with any import library)
#   tqreader.def       the exports, for other toolchains' import libraries
# The DLL exports the plain names of include/tqreader.def. On 32-bit x86 the
# functions are __stdcall (TQ_CALL in tqreader.h), and a caller's object
# refers to each by its name and argument bytes (_tq_beep@8): the .def the
# import libraries come from gives every name its bytes (tq_beep@8), counted
# from the prototypes of the headers, and dlltool's --kill-at makes the
# libraries import the plain names. On x64 the .def is include/tqreader.def.

set(tq_plain_def ${PROJECT_SOURCE_DIR}/include/tqreader.def)
set(tq_import_dir ${PROJECT_BINARY_DIR}/import)
set(TQ_IMPORT_DEF ${tq_import_dir}/tqreader.def)
set(TQ_IMPORT_LIB ${tq_import_dir}/tqreader.lib)

# The exported names, as the DLL's .def lists them (one indented name a line).
file(STRINGS ${tq_plain_def} tq_exports REGEX "^[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*$")
list(TRANSFORM tq_exports STRIP)

set(tq_x86 FALSE)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(tq_x86 TRUE)
endif()

if(tq_x86)
  # Every prototype reads `TQ_API type TQ_CALL name(parameters)`; each
  # parameter (8 to 32 bits, or a pointer) takes four bytes of stack.
  set(tq_headers ${PROJECT_SOURCE_DIR}/include/tqreader.h
                 ${PROJECT_SOURCE_DIR}/include/tqreader_ext.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tq_headers} ${tq_plain_def})
  foreach(header IN LISTS tq_headers)
    file(READ ${header} text)
    string(REGEX MATCHALL
      "TQ_API[ \t\r\n]+[A-Za-z0-9_]+[ \t\r\n]+TQ_CALL[ \t\r\n]+[A-Za-z0-9_]+\\([^)]*\\)"
      prototypes "${text}")
    foreach(prototype IN LISTS prototypes)
      string(REGEX MATCH "([A-Za-z0-9_]+)\\(([^)]*)\\)$" _ "${prototype}")
      set(name ${CMAKE_MATCH_1})
      string(STRIP "${CMAKE_MATCH_2}" parameters)
      if(parameters STREQUAL "" OR parameters STREQUAL "void")
        set(count 0)
      else()
        string(REGEX REPLACE "[^,]" "" commas "${parameters}")
        string(LENGTH "${commas}" count)
        math(EXPR count "${count} + 1")
      endif()
      math(EXPR tq_stack_bytes_${name} "${count} * 4")
    endforeach()
  endforeach()
  set(def_text "; tqreader.dll for 32-bit x86: every function is __stdcall and exported under\n")
  string(APPEND def_text "; its plain name; here each name carries its argument bytes, as callers'\n")
  string(APPEND def_text "; objects refer to it. Import library: lib /def:tqreader.def /machine:x86\n")
  string(APPEND def_text "; (or dlltool --kill-at -d tqreader.def -l libtqreader.dll.a).\n")
  string(APPEND def_text "LIBRARY tqreader.dll\nEXPORTS\n")
  foreach(name IN LISTS tq_exports)
    if(NOT DEFINED tq_stack_bytes_${name})
      message(FATAL_ERROR "${name} of ${tq_plain_def} has no TQ_CALL prototype in ${tq_headers}")
    endif()
    string(APPEND def_text "  ${name}@${tq_stack_bytes_${name}}\n")
  endforeach()
  file(WRITE ${tq_import_dir}/tqreader.def.new "${def_text}")
  configure_file(${tq_import_dir}/tqreader.def.new ${TQ_IMPORT_DEF} COPYONLY)
  set(tq_dlltool_machine i386)
else()
  configure_file(${tq_plain_def} ${TQ_IMPORT_DEF} COPYONLY)
  set(tq_dlltool_machine i386:x86-64)
endif()

# MinGW's import library comes from dlltool of the MinGW-w64 binutils.
# Visual Studio's comes from LLVM's llvm-dlltool, in the short import format
# that Microsoft's lib.exe writes: binutils' import objects are code without
# the safe exception handler mark, and a 32-bit image linked with /SAFESEH
# (Visual Studio's default for x86) refuses them.
get_filename_component(tq_compiler_dir ${CMAKE_CXX_COMPILER} DIRECTORY)
find_program(TQ_DLLTOOL NAMES ${TQ_MINGW_TARGET}-dlltool dlltool HINTS ${tq_compiler_dir})
find_program(TQ_LLVM_DLLTOOL NAMES llvm-dlltool)
set(tq_kill_at)
if(tq_x86)
  set(tq_kill_at --kill-at)
endif()
set(tq_post_build
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TQ_IMPORT_DEF} $<TARGET_FILE_DIR:tqreader>)
if(TQ_LLVM_DLLTOOL)
  list(APPEND tq_post_build COMMAND ${TQ_LLVM_DLLTOOL} -m ${tq_dlltool_machine} -D tqreader.dll
       -d ${TQ_IMPORT_DEF} ${tq_kill_at} -l ${TQ_IMPORT_LIB})
else()
  message(WARNING "No llvm-dlltool (Debian: llvm): tqreader.lib for Visual Studio is not made")
endif()
# On x86 the import library ld makes carries the plain names, which
# callers' decorated references miss: dlltool's replaces it, after the DLL
# and before any program links with it.
if(tq_x86)
  if(NOT TQ_DLLTOOL)
    message(FATAL_ERROR "No dlltool of MinGW-w64 for the 32-bit import library")
  endif()
  list(APPEND tq_post_build COMMAND ${TQ_DLLTOOL} -m ${tq_dlltool_machine} -D tqreader.dll
       -d ${TQ_IMPORT_DEF} ${tq_kill_at} -l $<TARGET_LINKER_FILE:tqreader>)
endif()
add_custom_command(TARGET tqreader POST_BUILD ${tq_post_build} VERBATIM)
