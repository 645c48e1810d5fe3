# Control server under abusive clients: window frames per second with no client, with a client
# that floods requests and reads the replies, and with one that floods and never reads (on
# demand: cmake --build build --target tcp_flood_bench && ./build/bench/tcp_flood_bench [FRAMES]).
add_executable(tcp_flood_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/tcp_flood_bench.cpp)
target_compile_definitions(tcp_flood_bench PRIVATE
  PELQUIN_BENCH_RUNTIME="${CMAKE_BINARY_DIR}/pelquin-runtime"
  PELQUIN_BENCH_DEMO_ROM="${CMAKE_BINARY_DIR}/roms/demo.nes")
add_dependencies(tcp_flood_bench pelquin-runtime pelquin_demo_rom)
