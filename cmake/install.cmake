# What `cmake --install` puts where, laid out by GNUInstallDirs, in four
# components:
#   runtime      libtqreader.so.0.x.y and its SONAME link libtqreader.so.0
#   development  tqreader.h, the libtqreader.so link, tqreader.pc and the CMake
#                package (tqreaderConfig.cmake, target tqreader::tqreader)
#   tools        tqtool and tqsim (their man pages come from man/)
#   doc          README.md, the guides (docs/), LICENSE and the examples under the
#                doc directory
# Only the shared library is installed: two static copies in one process (a
# program and a plugin) would each keep their own process-wide link state and
# drive the same ports unaware of each other, every C program would have to
# link the C++ runtime itself, and a fix would need every program relinked.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TQ_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/tqreader)

install(TARGETS tqreader EXPORT tqreaderTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
          NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/tqreader.h ${PROJECT_SOURCE_DIR}/include/tqreader_ext.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
# Windows: beside MinGW's libtqreader.dll.a, the import library of Visual
# Studio and the .def both are made from (cmake/windows_import_libs.cmake).
if(WIN32 AND TQ_IMPORT_DEF)
  install(FILES ${TQ_IMPORT_DEF} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  if(TQ_LLVM_DLLTOOL)
    install(FILES ${TQ_IMPORT_LIB} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  endif()
endif()

# CMake package: find_package(tqreader 0.1 REQUIRED) gives tqreader::tqreader.
# Every 0.x release keeps the SONAME libtqreader.so.0, so any 0.y satisfies a
# request for 0.x with y >= x.
install(EXPORT tqreaderTargets NAMESPACE tqreader::
  DESTINATION ${TQ_INSTALL_CMAKEDIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/tqreaderConfig.cmake.in
  ${PROJECT_BINARY_DIR}/tqreaderConfig.cmake INSTALL_DESTINATION ${TQ_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tqreaderConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tqreaderConfig.cmake
              ${PROJECT_BINARY_DIR}/tqreaderConfigVersion.cmake
  DESTINATION ${TQ_INSTALL_CMAKEDIR} COMPONENT development)

# pkg-config file. Its prefix is the one the files are installed under
# (`cmake --install --prefix`, or /usr in the Debian packages), so it is
# written at install time, not at configure time.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(TQ_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(TQ_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(TQ_PC_PREFIX "@TQ_PC_PREFIX@")  # stays in the template for the install step
configure_file(${CMAKE_CURRENT_LIST_DIR}/tqreader.pc.in ${PROJECT_BINARY_DIR}/tqreader.pc.in @ONLY)
install(CODE "
  set(TQ_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/tqreader.pc.in\"
                 \"${PROJECT_BINARY_DIR}/pkgconfig/tqreader.pc\" @ONLY)
  " COMPONENT development)
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/tqreader.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# The tools. tqtool finds libtqreader through a RUNPATH relative to itself, so
# an install works from any prefix without LD_LIBRARY_PATH.
if(TARGET tqtool)
  if(UNIX)
    file(RELATIVE_PATH tq_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
    if(APPLE)
      set_target_properties(tqtool PROPERTIES INSTALL_RPATH "@loader_path/${tq_bin_to_lib}")
    else()
      set_target_properties(tqtool PROPERTIES INSTALL_RPATH "$ORIGIN/${tq_bin_to_lib}")
    endif()
  endif()
  install(TARGETS tqtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()
if(TARGET tqsim)
  install(TARGETS tqsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()

# On Windows the README and the licence stand at the top of the folder (and
# of the zip package), where a Windows user looks first.
set(tq_readme_dir ${CMAKE_INSTALL_DOCDIR})
if(WIN32)
  set(tq_readme_dir .)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${tq_readme_dir} COMPONENT doc)
# The guides beside the README, so that its links to docs/ hold.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/
  DESTINATION ${tq_readme_dir}/docs COMPONENT doc)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT doc)
