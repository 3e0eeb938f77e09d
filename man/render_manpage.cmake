# Renders one man page: help2man runs PROGRAM --help, INCLUDE adds the
# hand-written sections, and the page is compressed the way Debian ships it.
#   cmake -DHELP2MAN=... -DGZIP=... -DPROGRAM=... -DINCLUDE=... -DVERSION=...
#         -DOUTPUT=page.1.gz -P render_manpage.cmake
# The date on the page is the build's date, or SOURCE_DATE_EPOCH when set.
cmake_minimum_required(VERSION 3.20)

get_filename_component(name ${PROGRAM} NAME_WE)
set(roff ${OUTPUT}.tmp)
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --version-string=${VERSION}
          --include=${INCLUDE} --output=${roff} ${PROGRAM}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${PROGRAM}")
endif()

# A usage line that wraps onto a second line leaves that line at the head of
# DESCRIPTION, where it reads as a stray paragraph: the synopsis of the .h2m
# file already says it, so drop it.
file(READ ${roff} text)
string(REGEX REPLACE "(\\.SH DESCRIPTION\n)\\.IP\n[^.\n][^\n]*\n\\.PP\n" "\\1" text "${text}")
file(WRITE ${roff} "${text}")

execute_process(COMMAND ${GZIP} -9 -n -c ${roff} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
file(REMOVE ${roff})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed on the man page of ${name}")
endif()
