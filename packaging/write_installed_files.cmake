# Runs at install time: writes the files that name installed paths (the
# desktop entries and the manual pages) from the prefix in force then, so
# that `cmake --install --prefix P` holds for any P, and writes the path of
# the installed recorder module into the installed programs.
#
# Expects ZOVAR_PACKAGING_DIR (this folder), ZOVAR_HOST_OPTIONS_ROFF (the
# manual's host options, made at build time), ZOVAR_VERSION, the relative
# install folders ZOVAR_BINDIR, ZOVAR_PKGDATADIR, ZOVAR_MANDIR,
# ZOVAR_APPSDIR and ZOVAR_RECORDER_DIR, and ZOVAR_MODULE_PATH_TOOL, the
# build's tools/module_path.cpp.

# A prefix given relative on the command line is taken from the folder the
# installation runs in.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
foreach(dir ZOVAR_BINDIR ZOVAR_PKGDATADIR ZOVAR_MANDIR ZOVAR_APPSDIR ZOVAR_RECORDER_DIR)
  if(IS_ABSOLUTE "${${dir}}")
    set(${dir}_ABS "${${dir}}")
  else()
    set(${dir}_ABS "${prefix}/${${dir}}")
  endif()
endforeach()
set(ZOVAR_BINDIR "${ZOVAR_BINDIR_ABS}")
set(ZOVAR_DATADIR "${ZOVAR_PKGDATADIR_ABS}")
set(ZOVAR_RECORDER_MODULE "${ZOVAR_RECORDER_DIR_ABS}/zovar-recorder.so")

# Each installed program loads the installed module, by the path it will
# have once installed (without DESTDIR, which only stages the files), and
# never the build tree's.
foreach(program tarquell morgavel picintro musintro ombrisk)
  set(installed "$ENV{DESTDIR}${ZOVAR_BINDIR}/${program}")
  message(STATUS "Pointing ${installed} at ${ZOVAR_RECORDER_MODULE}")
  execute_process(COMMAND "${ZOVAR_MODULE_PATH_TOOL}" "${installed}" "${ZOVAR_RECORDER_MODULE}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot write the recorder module's path into ${installed}")
  endif()
endforeach()

function(zovar_write_installed source destination)
  set(target "$ENV{DESTDIR}${destination}")
  message(STATUS "Installing: ${target}")
  configure_file("${source}" "${target}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# A desktop entry's Exec line is a string value holding a command line of
# its own: an argument with a space or another reserved character goes in
# double quotes, inside which ", `, $ and \ take a backslash; a literal % is
# written %%; and the whole value then doubles its backslashes.  A prefix
# such as "/home/ann/My Apps" must still name the program.
function(zovar_exec_quoted text out)
  if(text MATCHES "[] \t\"'\\><~|&;$*?#()`[]")
    string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" text "${text}")
    set(text "\"${text}\"")
  endif()
  string(REPLACE "%" "%%" text "${text}")
  string(REPLACE "\\" "\\\\" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The same path as one word of the shell command that `sh -c "..."` runs
# in an Exec line: quoted for the shell, then for the double-quoted Exec
# argument that holds the command, then for the string value.
function(zovar_exec_shell_word text out)
  if(NOT text MATCHES "^[A-Za-z0-9_./+:@,=-]+$")
    string(REPLACE "'" "'\\''" text "${text}")
    set(text "'${text}'")
  endif()
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" text "${text}")
  string(REPLACE "%" "%%" text "${text}")
  string(REPLACE "\\" "\\\\" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${ZOVAR_HOST_OPTIONS_ROFF}" HOST_OPTIONS)
string(REGEX REPLACE "\n$" "" HOST_OPTIONS "${HOST_OPTIONS}")
string(CONFIGURE "${HOST_OPTIONS}" HOST_OPTIONS @ONLY)
foreach(program tarquell morgavel picintro musintro ombrisk)
  zovar_exec_quoted("${ZOVAR_BINDIR}/${program}" ZOVAR_EXEC_PROGRAM)
  zovar_exec_shell_word("${ZOVAR_BINDIR}/${program}" ZOVAR_EXEC_SHELL_PROGRAM)
  zovar_exec_shell_word("${ZOVAR_DATADIR}" ZOVAR_EXEC_SHELL_DATADIR)
  zovar_write_installed("${ZOVAR_PACKAGING_DIR}/desktop/${program}.desktop.in"
                        "${ZOVAR_APPSDIR_ABS}/zovar-${program}.desktop")
  zovar_write_installed("${ZOVAR_PACKAGING_DIR}/man/${program}.1.in"
                        "${ZOVAR_MANDIR_ABS}/man1/${program}.1")
endforeach()
