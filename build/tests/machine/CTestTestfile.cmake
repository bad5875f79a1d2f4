# CMake generated Testfile for 
# Source directory: /work/main/tests/machine
# Build directory: /work/main/build/tests/machine
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/build/tests/machine/machine_tests[1]_include.cmake")
add_test([=[host_options]=] "/usr/bin/python3" "-m" "unittest" "-v" "test_host_options")
set_tests_properties([=[host_options]=] PROPERTIES  ENVIRONMENT "ZOVAR_BIN=/work/main/build/bin;ZOVAR_CORPUS=/work/main/../shared/corpus;PYTHONPATH=/work/main/tests/support" WORKING_DIRECTORY "/work/main/tests/machine" _BACKTRACE_TRIPLES "/work/main/tests/machine/CMakeLists.txt;9;add_test;/work/main/tests/machine/CMakeLists.txt;0;")
