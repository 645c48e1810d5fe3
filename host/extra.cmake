# The two programs and the bundled demo image.
add_library(pelquin_host_linked INTERFACE)
target_link_libraries(pelquin_host_linked INTERFACE pelquin_libs)

target_compile_definitions(pelquin_host PRIVATE PELQUIN_PROJECT_VERSION="${PROJECT_VERSION}")

# The version text of the two programs (--version): the project version and, in a git
# checkout, the commit. Checked on every build; only a changed text relinks the programs.
set(PELQUIN_VERSION_CPP ${CMAKE_BINARY_DIR}/generated/version.cpp)
add_custom_target(pelquin_version_stamp
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DOUT=${PELQUIN_VERSION_CPP}
          -DVERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/version_stamp.cmake
  BYPRODUCTS ${PELQUIN_VERSION_CPP}
  COMMENT "Version stamp")

# pelquin-runtime: the general runtime, no game layer, no native code.
add_executable(pelquin-runtime ${CMAKE_SOURCE_DIR}/host/app/main.cpp ${PELQUIN_VERSION_CPP})
target_link_libraries(pelquin-runtime PRIVATE pelquin_host_linked)
target_compile_definitions(pelquin-runtime PRIVATE PELQUIN_PROGRAM="pelquin-runtime")
add_dependencies(pelquin-runtime pelquin_version_stamp)

# pelquin: the game build (runtime plus the game layer when game/ provides one).
add_executable(pelquin ${CMAKE_SOURCE_DIR}/host/app/main.cpp ${PELQUIN_VERSION_CPP})
target_link_libraries(pelquin PRIVATE "$<$<TARGET_EXISTS:pelquin_game>:pelquin_game>"
                      pelquin_host_linked)
target_compile_definitions(pelquin PRIVATE PELQUIN_PROGRAM="pelquin")
add_dependencies(pelquin pelquin_version_stamp)

# The demo image that the README's first command runs.
if(NOT PELQUIN_CA65 OR NOT PELQUIN_LD65)
  message(FATAL_ERROR "ca65 and ld65 are needed to assemble the demo and test images: "
                      "sudo apt-get install cc65")
endif()
pelquin_assemble(PELQUIN_DEMO_ROM demo.nes ${CMAKE_SOURCE_DIR}/tests/roms/demo/demo.s
                 ${CMAKE_SOURCE_DIR}/tests/roms/demo/demo.cfg)
add_custom_target(pelquin_demo_rom ALL DEPENDS ${PELQUIN_DEMO_ROM})

# cmake --install: the two programs and the README, in the usual places under the prefix
# (bin/, share/doc/pelquin/).
include(GNUInstallDirs)
install(TARGETS pelquin-runtime pelquin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
