# zovar_program(<name> <entry> <library>): the program <name> on the host,
# an executable whose main is one line that calls <entry>, the program's
# named entry in <library>.  The same library goes into the web page,
# which starts each program by its entry.  Natively the program is
# installed; the page's build makes no executable of it.
function(zovar_program name entry library)
  if(EMSCRIPTEN)
    return()
  endif()
  set(main ${CMAKE_BINARY_DIR}/entries/${name}.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT
"// ${name} on the host: its entry with the command line it was given.
int ${entry}(int argc, char** argv);
int main(int argc, char** argv) { return ${entry}(argc, argv); }
")
  add_executable(${name} ${main})
  target_link_libraries(${name} PRIVATE ${library})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
