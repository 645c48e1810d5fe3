# The board tests also run a small MMC5 image of our own on the harness console and compare
# its picture with a golden screenshot.
pelquin_assemble(PELQUIN_MMC5_FIXTURE mmc5_fixture.nes ${CMAKE_SOURCE_DIR}/tests/roms/mmc5/mmc5.s
                 ${CMAKE_SOURCE_DIR}/tests/roms/mmc5/mmc5.cfg)
if(TARGET test_boards)
  add_custom_target(pelquin_mmc5_fixture DEPENDS ${PELQUIN_MMC5_FIXTURE})
  add_dependencies(test_boards pelquin_mmc5_fixture)
  target_sources(test_boards PRIVATE ${CMAKE_SOURCE_DIR}/tests/testrom/testrom_machine.cpp
    ${CMAKE_SOURCE_DIR}/tests/testrom/testrom_verdict.cpp)
  target_compile_definitions(test_boards PRIVATE PELQUIN_MMC5_FIXTURE="${PELQUIN_MMC5_FIXTURE}")
endif()
