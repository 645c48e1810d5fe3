# cmake --install into PREFIX: the two programs land in bin/ and run from there, the README in
# share/doc/pelquin/.
#   cmake -DBUILD=... -DPREFIX=... -DDEMO=... -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}): ${err}")
endif()
foreach(f bin/pelquin-runtime bin/pelquin share/doc/pelquin/README.md)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${PREFIX}/${f}\n${out}")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/pelquin-runtime --version OUTPUT_VARIABLE version
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT version MATCHES "^pelquin-runtime [0-9]")
  message(FATAL_ERROR "the installed program does not run: ${rc} ${version}")
endif()
execute_process(COMMAND ${PREFIX}/bin/pelquin-runtime --frames 3 ${DEMO} OUTPUT_VARIABLE run
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT run MATCHES "frames=3 ")
  message(FATAL_ERROR "the installed program's headless run failed: ${rc} ${run}")
endif()
file(REMOVE_RECURSE ${PREFIX})
