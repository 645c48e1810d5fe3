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
# Sprite DMA in vertical blank, across the pre-render line, with rendering off mid-frame, from
# RAM and ROM, with DMC fetches inside: the DMA at once against the per-cycle DMA.
pelquin_assemble(_fx_dma sprite_dma_fixture.nes ${_bfx}/dma/sprite_dma.s ${_bfx}/dma/dma.cfg)
if(TARGET test_core)
  add_custom_target(pelquin_dma_fixture DEPENDS ${_fx_dma})
  add_dependencies(test_core pelquin_dma_fixture)
endif()
# Rendering off with v in the palette, greyscale and emphasis, rendering on for a few lines
# and off mid-line, at a different dot each frame: the quiet lines and the idle CPU-cycle dots
# against the reference steps.
pelquin_assemble(_fx_quiet quiet_fixture.nes ${_bfx}/quiet/quiet.s ${_bfx}/dma/dma.cfg)
if(TARGET test_core)
  add_custom_target(pelquin_quiet_fixture DEPENDS ${_fx_quiet})
  add_dependencies(test_core pelquin_quiet_fixture)
endif()
# Register accesses at every distance from the NMI, frame IRQ and sample IRQ deadlines, on
# board 80: the audio unit's and the board's registers that lag on, against lockstep.
pelquin_assemble(_fx_sched sched_lag_fixture.nes ${_bfx}/sched/lag.s ${_bfx}/sched/lag.cfg)
if(TARGET test_core)
  add_custom_target(pelquin_sched_fixture DEPENDS ${_fx_sched})
  add_dependencies(test_core pelquin_sched_fixture)
endif()
