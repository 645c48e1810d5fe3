# The batched picture-processor path against the reference steps, picture processor alone
# (on demand: cmake --build build --target ppu_batch_bench && ./build/bench/ppu_batch_bench).
add_executable(ppu_batch_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/ppu_batch_bench.cpp)
target_link_libraries(ppu_batch_bench PRIVATE pelquin_libs)
target_compile_definitions(ppu_batch_bench PRIVATE
  PELQUIN_BENCH_DEMO_ROM="${CMAKE_BINARY_DIR}/roms/demo.nes")
