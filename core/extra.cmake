# Known-dumps table: compiled in from PELQUIN_KNOWN_DUMPS when that file exists.
if(PELQUIN_KNOWN_DUMPS AND EXISTS "${PELQUIN_KNOWN_DUMPS}")
  set(kd_dir ${CMAKE_BINARY_DIR}/generated)
  set(kd_inc ${kd_dir}/known_dumps_rows.inc)
  add_custom_command(OUTPUT ${kd_inc}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${kd_dir}
    COMMAND ${CMAKE_COMMAND} -DIN=${PELQUIN_KNOWN_DUMPS} -DOUT=${kd_inc}
            -P ${CMAKE_SOURCE_DIR}/core/cart/known_dumps_gen.cmake
    DEPENDS ${PELQUIN_KNOWN_DUMPS} ${CMAKE_SOURCE_DIR}/core/cart/known_dumps_gen.cmake
    COMMENT "Compiling in the known-dumps table")
  target_sources(pelquin_core PRIVATE ${kd_inc})
  set_source_files_properties(${CMAKE_SOURCE_DIR}/core/cart/known_dumps.cpp PROPERTIES
    COMPILE_DEFINITIONS PELQUIN_HAVE_KNOWN_DUMPS=1 INCLUDE_DIRECTORIES ${kd_dir}
    OBJECT_DEPENDS ${kd_inc})
  message(STATUS "Known-dumps table: ${PELQUIN_KNOWN_DUMPS}")
else()
  message(STATUS "Known-dumps table: none (empty table)")
endif()
