# zovar_python_test(<name> <test> [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value>...])
# Adds an end-to-end test written with Python's unittest: <test> is a module
# (or module.Class.test_name) in the calling folder, which is its working
# folder.  The test finds the programs in ZOVAR_BIN, the corpus in
# ZOVAR_CORPUS and tests/support/ on its path.  When every one of its cases
# is skipped (no tmux, no Xvfb, no corpus...), ctest shows it as skipped.
# The test carries the label e2e (ctest -LE e2e runs the rest).
set(ZOVAR_SKIP_RETURN_CODE 77)

function(zovar_python_test name test)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "TIMEOUT" "ENVIRONMENT")
  add_test(NAME ${name}
           COMMAND ${ZOVAR_PYTHON} -m run_unittest ${test}
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set(environment
    "ZOVAR_BIN=${CMAKE_BINARY_DIR}/bin"
    "ZOVAR_CORPUS=${ZOVAR_CORPUS}"
    "PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/support"
    "ZOVAR_SKIP_RETURN_CODE=${ZOVAR_SKIP_RETURN_CODE}"
    ${arg_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}"
                       SKIP_RETURN_CODE ${ZOVAR_SKIP_RETURN_CODE} LABELS e2e)
  if(arg_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  endif()
endfunction()
