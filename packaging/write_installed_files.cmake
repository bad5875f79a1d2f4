# Runs at install time: writes the files that name installed paths (the
# desktop entries and the manual pages) from the prefix in force then, so
# that `cmake --install --prefix P` holds for any P.
#
# Expects ZOVAR_PACKAGING_DIR (this folder), ZOVAR_VERSION and the
# relative install folders ZOVAR_BINDIR, ZOVAR_PKGDATADIR, ZOVAR_MANDIR and
# ZOVAR_APPSDIR.

foreach(dir ZOVAR_BINDIR ZOVAR_PKGDATADIR ZOVAR_MANDIR ZOVAR_APPSDIR)
  if(IS_ABSOLUTE "${${dir}}")
    set(${dir}_ABS "${${dir}}")
  else()
    set(${dir}_ABS "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
set(ZOVAR_BINDIR "${ZOVAR_BINDIR_ABS}")
set(ZOVAR_DATADIR "${ZOVAR_PKGDATADIR_ABS}")

function(zovar_write_installed source destination)
  set(target "$ENV{DESTDIR}${destination}")
  message(STATUS "Installing: ${target}")
  configure_file("${source}" "${target}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

file(READ "${ZOVAR_PACKAGING_DIR}/man/host-options.roff" HOST_OPTIONS)
string(REGEX REPLACE "\n$" "" HOST_OPTIONS "${HOST_OPTIONS}")
foreach(program tarquell morgavel picintro musintro ombrisk)
  zovar_write_installed("${ZOVAR_PACKAGING_DIR}/desktop/${program}.desktop.in"
                        "${ZOVAR_APPSDIR_ABS}/zovar-${program}.desktop")
  zovar_write_installed("${ZOVAR_PACKAGING_DIR}/man/${program}.1.in"
                        "${ZOVAR_MANDIR_ABS}/man1/${program}.1")
endforeach()
