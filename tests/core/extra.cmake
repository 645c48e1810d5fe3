# Board fixtures for the catch-up equivalence test: MMC3's A12 counter under the pattern-table
# arrangements and mid-frame writes games use, and a 512 KB SUROM whose PRG follows CHR A12.
set(_bfx ${CMAKE_SOURCE_DIR}/tests/roms)
pelquin_assemble(_fx_mmc3 mmc3_fixture.nes ${_bfx}/mmc3/mmc3.s ${_bfx}/mmc3/mmc3.cfg)
pelquin_assemble(_fx_mmc1 mmc1_fixture.nes ${_bfx}/mmc1/mmc1.s ${_bfx}/mmc1/mmc1.cfg
                 ${_bfx}/mmc1/mmc1_code.inc)
if(TARGET test_core)
  add_custom_target(pelquin_core_fixtures DEPENDS ${_fx_mmc3} ${_fx_mmc1})
  add_dependencies(test_core pelquin_core_fixtures)
endif()
