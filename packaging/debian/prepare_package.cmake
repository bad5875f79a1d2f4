# Runs in CPack after the package's files are staged and before the .deb
# is made from them: what Debian's own packaging steps do to a package's
# files (dh_strip, dh_compress, dh_installchangelogs), so that the package
# is laid out as the distribution's are.
#   - programs and the recorder's module lose the .comment and .note
#     sections that CPack's strip leaves;
#   - manual pages and the changelog are compressed with gzip -9n (no name
#     or time stamp, so the package is reproducible);
#   - the licence's full text is not shipped a second time: the copyright
#     file names it in /usr/share/common-licenses.

set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${root}")
  message(FATAL_ERROR "prepare_package: no staged files at ${root}")
endif()

function(zovar_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "prepare_package: ${ARGN} failed: ${result}")
  endif()
endfunction()

file(GLOB programs "${root}/bin/*")
file(GLOB_RECURSE modules "${root}/lib/*.so")
foreach(file IN LISTS programs)
  zovar_run("${CPACK_ZOVAR_STRIP}" --remove-section=.comment --remove-section=.note "${file}")
endforeach()
foreach(file IN LISTS modules)
  zovar_run("${CPACK_ZOVAR_STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded "${file}")
endforeach()

set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
file(COPY_FILE "${CPACK_ZOVAR_CHANGELOG}" "${doc}/changelog")
file(REMOVE "${doc}/LICENSE")
file(GLOB pages "${root}/share/man/man*/*")
foreach(file IN LISTS pages ITEMS "${doc}/changelog")
  if(NOT file MATCHES "\\.gz$")
    zovar_run(gzip -9nf "${file}")
  endif()
endforeach()
