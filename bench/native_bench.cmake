# native_bench: the board-80 fixture run native and interpreted (target native_bench; run
# build/bench/native_bench). Needs the CPU's cycle helpers and the run loop.
if(EXISTS ${CMAKE_SOURCE_DIR}/core/cpu/cpu_cycles.h AND EXISTS ${CMAKE_SOURCE_DIR}/runtime/run_loop.h)
  set(fx ${CMAKE_SOURCE_DIR}/tests/fixtures/native)
  pelquin_assemble(bench_rom bench_x1005_ops.nes ${fx}/x1005_ops.s ${fx}/x1005.cfg)
  pelquin_generate(bench_gen ${CMAKE_BINARY_DIR}/native_gen/bench_x1005 ${bench_rom} --slots 1F:7 --name bench)
  add_executable(native_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/native_bench.cpp ${bench_gen})
  target_link_libraries(native_bench PRIVATE pelquin_libs)
  target_compile_definitions(native_bench PRIVATE NATIVE_BENCH_ROM="${bench_rom}")
endif()
