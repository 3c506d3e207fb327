# Runs at install time, so the file names the prefix the tree is installed
# to (cmake --install --prefix P), not the one the build was configured with.
# Set by the caller: ZE_PC_TEMPLATE, ZE_PC_VERSION, ZE_PC_LIBDIR, ZE_PC_INCLUDEDIR
# (each relative to the prefix or absolute).
set(prefix "${CMAKE_INSTALL_PREFIX}")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${ZE_PC_${kind}}")
    set(ZE_PC_${kind}_VALUE "${ZE_PC_${kind}}")
  else()
    set(ZE_PC_${kind}_VALUE "\${prefix}/${ZE_PC_${kind}}")
  endif()
endforeach()
if(IS_ABSOLUTE "${ZE_PC_LIBDIR}")
  set(ze_pc_file "$ENV{DESTDIR}${ZE_PC_LIBDIR}/pkgconfig/duvizeziru.pc")
else()
  set(ze_pc_file "$ENV{DESTDIR}${prefix}/${ZE_PC_LIBDIR}/pkgconfig/duvizeziru.pc")
endif()
message(STATUS "Installing: ${ze_pc_file}")
configure_file("${ZE_PC_TEMPLATE}" "${ze_pc_file}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${ze_pc_file}")
