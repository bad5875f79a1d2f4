# zovar_program(<name> <entry> <library>): the program <name> on the host,
# an executable whose main is one line that calls <entry>, the program's
# named entry in <library>.  The same library goes into the web page,
# which starts each program by its entry.  Natively the program is
# installed; the page's build makes no executable of it.  With
# FRONT <function> <front library>, main hands the command line and the
# entry to that host function instead, which runs what the host adds
# around the program (ombrisk's render mode) and calls the entry for
# everything else.
function(zovar_program name entry library)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "FRONT")
  if(EMSCRIPTEN)
    return()
  endif()
  set(main ${CMAKE_BINARY_DIR}/entries/${name}.cpp)
  if(arg_FRONT)
    list(GET arg_FRONT 0 front)
    list(GET arg_FRONT 1 front_library)
    file(CONFIGURE OUTPUT ${main} CONTENT
"// ${name} on the host: its entry behind the host's front.
int ${entry}(int argc, char** argv);
int ${front}(int argc, char** argv, int (*entry)(int, char**));
int main(int argc, char** argv) { return ${front}(argc, argv, ${entry}); }
")
  else()
    file(CONFIGURE OUTPUT ${main} CONTENT
"// ${name} on the host: its entry with the command line it was given.
int ${entry}(int argc, char** argv);
int main(int argc, char** argv) { return ${entry}(argc, argv); }
")
  endif()
  add_executable(${name} ${main})
  target_link_libraries(${name} PRIVATE ${library} ${front_library})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
