# Audio unit fast path: instructions and time per frame of the unit alone, reference step
# against stretches (on demand: cmake --build build --target apu_bench && ./build/bench/apu_bench).
add_executable(apu_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/apu_bench.cpp)
target_link_libraries(apu_bench PRIVATE pelquin_libs)
target_compile_definitions(apu_bench PRIVATE
  PELQUIN_BENCH_DEMO_ROM="${CMAKE_BINARY_DIR}/roms/demo.nes")
