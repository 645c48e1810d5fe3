# The wait-loop fixtures (NROM-256 and MMC3; the register polls) that the short-cycle
# equivalence test runs.
set(_wait ${CMAKE_SOURCE_DIR}/tests/roms/cpu_wait)
pelquin_assemble(_wait_nrom cpu_wait_nrom.nes ${_wait}/wait_loops.s ${_wait}/wait.cfg)
pelquin_assemble(_wait_mmc3 cpu_wait_mmc3.nes ${_wait}/wait_loops_mmc3.s ${_wait}/wait.cfg)
pelquin_assemble(_wait_status cpu_wait_status.nes ${_wait}/status_polls.s ${_wait}/status_polls.cfg)
# The MMC3 image includes the NROM source.
add_custom_command(OUTPUT ${_wait_mmc3} APPEND DEPENDS ${_wait}/wait_loops.s)
if(TARGET test_runtime)
  add_custom_target(pelquin_cpu_wait_fixtures DEPENDS ${_wait_nrom} ${_wait_mmc3} ${_wait_status})
  add_dependencies(test_runtime pelquin_cpu_wait_fixtures)
  # The register polls also run in the catch-up equivalence test.
  if(TARGET test_core)
    add_dependencies(test_core pelquin_cpu_wait_fixtures)
  endif()
  if(TARGET pelquin_mmc5_fixture)
    add_dependencies(test_runtime pelquin_mmc5_fixture)
  endif()
endif()
