# On Windows, one zip package per architecture made with `cpack` in the
# build folder: tqreader-VERSION-win32.zip (32-bit x86, __stdcall) or
# tqreader-VERSION-win64.zip (x64), each with every install component: the
# DLL, its import libraries and .def, the headers, tqtool.exe, README, the
# guides (docs/) and LICENSE, the examples and the CMake package.
# On Linux, Debian packages made with `cpack -G DEB` in the build folder, one per
# install component:
#   libtqreader0     the shared library (component runtime)
#   libtqreader-dev  header, .so link, pkg-config file, CMake package, examples
#   tqreader-tools   tqtool, tqsim and their man pages
#   tqreader-pcsc    the pcsc-lite reader driver and its example stanza
#                    (component pcsc, when the driver is built)
# Configure with -DCMAKE_INSTALL_PREFIX=/usr so that GNUInstallDirs picks
# Debian's multiarch library folder (/usr/lib/<triplet>).
set(TQ_DEB_RUNTIME libtqreader0)
set(TQ_DEB_DEVELOPMENT libtqreader-dev)
set(TQ_DEB_TOOLS tqreader-tools)
set(TQ_DEB_PCSC tqreader-pcsc)
set(tq_deb_components runtime development tools)
if(TQ_BUILD_PCSC)
  list(APPEND tq_deb_components pcsc)
endif()
set(TQ_PACKAGE_MAINTAINER "the tqreader authors <maintainers@tqreader.invalid>"
    CACHE STRING "Maintainer named in the Debian packages")

# Files only the packages carry. Every Debian package holds its licence as
# /usr/share/doc/<package>/copyright; the README, the guides and the examples
# go with the development package, the README and the guides with the tools
# too. EXCLUDE_FROM_ALL keeps them out of a plain `cmake --install`, which puts
# README.md, docs/, LICENSE and the examples under share/doc/tqreader instead.
set(tq_deb_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc)
foreach(component IN LISTS tq_deb_components)
  string(TOUPPER ${component} upper)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
    DESTINATION ${tq_deb_docdir}/${TQ_DEB_${upper}} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${tq_deb_docdir}/${TQ_DEB_DEVELOPMENT} COMPONENT development EXCLUDE_FROM_ALL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
  DESTINATION ${tq_deb_docdir}/${TQ_DEB_DEVELOPMENT}/examples COMPONENT development
  EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${tq_deb_docdir}/${TQ_DEB_TOOLS} COMPONENT tools EXCLUDE_FROM_ALL)
foreach(component IN ITEMS development tools)
  string(TOUPPER ${component} upper)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/
    DESTINATION ${tq_deb_docdir}/${TQ_DEB_${upper}}/docs COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_PACKAGE_NAME tqreader)
set(CPACK_PACKAGE_VENDOR "the tqreader authors")
set(CPACK_PACKAGE_CONTACT "${TQ_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_COMPONENTS_ALL ${tq_deb_components})
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_COMPONENTS_ALL runtime development tools doc)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_PACKAGE_FILE_NAME tqreader-${PROJECT_VERSION}-win32)
  else()
    set(CPACK_PACKAGE_FILE_NAME tqreader-${PROJECT_VERSION}-win64)
  endif()
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
  # The files are installed with DESTDIR under the real prefix, so that the
  # pkg-config file written at install time names /usr, not the staging folder.
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
# Debian ships programs and libraries without their debugging symbols; so
# do the zip packages.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies (libc6, libstdc++6, libgcc-s1) come from dpkg-shlibdeps;
# it finds the not yet installed libtqreader.so.0 of tqtool in the build folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(tq_deb_version "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${TQ_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "driver library for the serial card reader
libtqreader drives a desktop card reader on a serial port (RS-232, or one
station on an RS-485 bus): Mifare Classic contactless cards, a contact CPU
card (T=0, T=1), and the reader's EEPROM, buzzer, light, display and clock.
.
This package holds the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${TQ_DEB_DEVELOPMENT})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${TQ_DEB_RUNTIME} (= ${tq_deb_version})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "driver library for the serial card reader - development files
libtqreader drives a desktop card reader on a serial port (RS-232, or one
station on an RS-485 bus).
.
This package holds the C headers tqreader.h and tqreader_ext.h, the pkg-config file tqreader.pc,
the CMake package (target tqreader::tqreader) and example programs.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${TQ_DEB_TOOLS})
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${TQ_DEB_RUNTIME} (>= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "command-line tool and simulator for the serial card reader
tqtool runs the card reader from a shell: cards, dumps and restores, value
blocks, sector trailers, EEPROM, clock, display and APDUs. tqsim serves a
simulated reader on a pseudo-terminal, so that programs can be tried without
hardware.")

set(CPACK_DEBIAN_PCSC_PACKAGE_NAME ${TQ_DEB_PCSC})
set(CPACK_DEBIAN_PCSC_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PCSC_PACKAGE_DEPENDS "${TQ_DEB_RUNTIME} (>= ${PROJECT_VERSION}), pcscd")
set(CPACK_DEBIAN_PCSC_PACKAGE_SUGGESTS "pcsc-tools")
# The stanza is the administrator's to edit: dpkg keeps their version on upgrade.
file(WRITE ${PROJECT_BINARY_DIR}/debian-pcsc/conffiles "/etc/reader.conf.d/tqreader\n")
set(CPACK_DEBIAN_PCSC_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian-pcsc/conffiles)
set(CPACK_DEBIAN_PCSC_DESCRIPTION "PC/SC driver for the serial card reader
A reader driver for pcsc-lite, so that PC/SC applications (pcsc_scan, OpenSC,
pyscard, every program built on pcsc-lite) use the reader: the contactless slot
answers the PC/SC storage-card commands for Mifare Classic cards, the contact
slot carries APDUs to the CPU card (T=0, T=1).
.
The example stanza /etc/reader.conf.d/tqreader is commented out: set the port
there and restart pcscd.")

# The tools package is never made without its man pages: where they cannot be
# made (see man/CMakeLists.txt), packaging stops with the reason instead.
find_program(HELP2MAN_EXECUTABLE help2man)
find_program(GZIP_EXECUTABLE gzip)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND TARGET tqtool AND
   (NOT HELP2MAN_EXECUTABLE OR NOT GZIP_EXECUTABLE OR CMAKE_CROSSCOMPILING OR TQ_SANITIZE))
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/require_man_pages.cmake)
endif()

include(CPack)
