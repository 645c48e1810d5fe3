# speed_bench: demo, AccuracyCoin menu and suite, the board-80 fixture native and interpreted,
# the MMC3 fixture (A12 counter IRQs every frame);
# frames per second and callgrind instructions per frame (bench/speed.sh runs it).
if(EXISTS ${CMAKE_SOURCE_DIR}/host/acccoin.h AND EXISTS ${CMAKE_SOURCE_DIR}/runtime/run_loop.h)
  set(fx ${CMAKE_SOURCE_DIR}/tests/fixtures/native)
  pelquin_assemble(speed_rom speed_x1005_ops.nes ${fx}/x1005_ops.s ${fx}/x1005.cfg)
  pelquin_assemble(speed_mmc3 speed_mmc3.nes ${CMAKE_SOURCE_DIR}/tests/roms/mmc3/mmc3.s
                   ${CMAKE_SOURCE_DIR}/tests/roms/mmc3/mmc3.cfg)
  pelquin_generate(speed_gen ${CMAKE_BINARY_DIR}/native_gen/speed_x1005 ${speed_rom} --slots 1F:7 --name speed)
  add_executable(speed_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/speed_bench.cpp ${speed_gen}
                 ${speed_mmc3})
  target_link_libraries(speed_bench PRIVATE pelquin_libs)
  target_compile_definitions(speed_bench PRIVATE SPEED_BENCH_X1005="${speed_rom}"
    SPEED_BENCH_DEMO="${CMAKE_BINARY_DIR}/roms/demo.nes" SPEED_BENCH_MMC3="${speed_mmc3}")
endif()
