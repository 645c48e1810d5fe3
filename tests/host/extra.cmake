# The host tests link the weak stand-ins last, as the programs do, and run the programs.
if(TARGET test_host)
  target_link_libraries(test_host PRIVATE pelquin_host_linked)
  add_dependencies(test_host pelquin-runtime pelquin pelquin_demo_rom)
endif()
if(TARGET test_host)
  target_compile_definitions(test_host PRIVATE PELQUIN_VERSION="${PROJECT_VERSION}")
endif()
add_test(NAME install_layout
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_BINARY_DIR}/install-test
          -DDEMO=${CMAKE_BINARY_DIR}/roms/demo.nes -P ${CMAKE_CURRENT_SOURCE_DIR}/host/install_check.cmake)
