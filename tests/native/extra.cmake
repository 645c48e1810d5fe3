# Programs carrying native code generated from test images: the fixtures of
# tests/fixtures/native and, when the public test ROM folder is present, NROM images from it.
# Each program holds one image's tables (they are process-wide), so each image gets its own.
set(NATIVE_FX ${CMAKE_SOURCE_DIR}/tests/fixtures/native)
set(NATIVE_TESTS ${CMAKE_CURRENT_LIST_DIR})

# pelquin_native_test(NAME ROM FRAMES FLOOR_PERCENT GEN_ARGS...)
function(pelquin_native_test name rom frames floor)
  pelquin_generate(gen ${CMAKE_BINARY_DIR}/native_gen/${name} ${rom} --name ${name} ${ARGN})
  add_executable(test_native_${name} ${NATIVE_TESTS}/native_run_test.cpp ${NATIVE_TESTS}/native_harness.cpp ${gen})
  target_link_libraries(test_native_${name} PRIVATE pelquin_libs GTest::gtest GTest::gtest_main)
  target_compile_definitions(test_native_${name} PRIVATE NATIVE_ROM="${rom}" NATIVE_FRAMES=${frames}
    NATIVE_FLOOR=${floor} PELQUIN_TESTROMS_DIR="${PELQUIN_TESTROMS}")
  gtest_discover_tests(test_native_${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# The CPU, its cycle helpers and the run loop are what native code runs on.
if(EXISTS ${CMAKE_SOURCE_DIR}/core/cpu/cpu_cycles.h AND EXISTS ${CMAKE_SOURCE_DIR}/runtime/run_loop.h)
  pelquin_assemble(fx_nrom native_nrom_ops.nes ${NATIVE_FX}/nrom_ops.s ${NATIVE_FX}/nrom.cfg)
  pelquin_native_test(nrom_ops ${fx_nrom} 60 90 --slots power-on)
  pelquin_assemble(fx_x1005 native_x1005_ops.nes ${NATIVE_FX}/x1005_ops.s ${NATIVE_FX}/x1005.cfg)
  pelquin_native_test(x1005_ops ${fx_x1005} 60 90 --slots 1F:7)
  pelquin_assemble(fx_blocks native_blocks.nes ${NATIVE_FX}/blocks.s ${NATIVE_FX}/blocks.cfg)
  pelquin_native_test(blocks ${fx_blocks} 120 90 --slots power-on)

  # RAM code: an interpreted run's capture log becomes the RAM views of the test program.
  pelquin_assemble(fx_ram native_ram_code.nes ${NATIVE_FX}/ram_code.s ${NATIVE_FX}/ram_code.cfg)
  set(ram_cap ${CMAKE_BINARY_DIR}/native_gen/ram_code.capture)
  add_custom_command(OUTPUT ${ram_cap}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/native_gen
    COMMAND ${CMAKE_COMMAND} -E rm -f ${ram_cap}
    COMMAND $<TARGET_FILE:pelquin-runtime> ${fx_ram} --frames 20 --no-save --interp-only --capture-log ${ram_cap}
    DEPENDS pelquin-runtime ${fx_ram}
    COMMENT "Capturing the RAM code of ram_code.nes")
  pelquin_native_test(ram_code ${fx_ram} 60 60 --slots power-on --capture ${ram_cap} DEPENDS ${ram_cap})
endif()

# RAM views and the capture log with tables of the tests' own.
if(EXISTS ${CMAKE_SOURCE_DIR}/core/cpu/cpu_cycles.h AND EXISTS ${CMAKE_SOURCE_DIR}/runtime/run_loop.h)
  add_executable(test_native_views ${NATIVE_TESTS}/ramview_test.cpp ${NATIVE_TESTS}/capture_test.cpp
    ${NATIVE_TESTS}/native_fallback_test.cpp)
  target_link_libraries(test_native_views PRIVATE pelquin_libs GTest::gtest GTest::gtest_main)
  target_compile_definitions(test_native_views PRIVATE NATIVE_ROM="${fx_nrom}")
  gtest_discover_tests(test_native_views DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()

# The identity gate: the host program carrying the board-80 fixture's native code.
if(TARGET test_native_x1005_ops AND TARGET pelquin_host_linked)
  pelquin_generate(gate_gen ${CMAKE_BINARY_DIR}/native_gen/gate_x1005 ${fx_x1005} --slots 1F:7 --name x1005_ops)
  add_executable(pelquin_native_x1005 ${CMAKE_SOURCE_DIR}/host/app/main.cpp ${gate_gen})
  target_link_libraries(pelquin_native_x1005 PRIVATE pelquin_host_linked)
  add_executable(test_native_identity ${NATIVE_TESTS}/identity_test.cpp)
  target_link_libraries(test_native_identity PRIVATE GTest::gtest GTest::gtest_main)
  target_compile_definitions(test_native_identity PRIVATE NATIVE_PROGRAM="$<TARGET_FILE:pelquin_native_x1005>"
    NATIVE_ROM="${fx_x1005}" NATIVE_OTHER_ROM="${fx_nrom}" NATIVE_NAME="x1005_ops")
  add_dependencies(test_native_identity pelquin_native_x1005)
  gtest_discover_tests(test_native_identity DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  add_test(NAME native_headless_x1005
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:pelquin_native_x1005> -DIMAGE=${fx_x1005} -DFRAMES=120
            -DFLOOR=95 -DOUT=${CMAKE_BINARY_DIR}/native_gen/headless_x1005 -P ${NATIVE_TESTS}/compare_run.cmake)
endif()

# The game build's seeding workflow on a board-80 fixture whose routines are reached only
# through a jump table, built the way the game build is (bank $1F at slot 7, through
# pelquin_generate_seeded): unseeded they run on the interpreter; the miss log of a run of
# that build, given as seed, makes them native, the identity gate still passing.
if(TARGET pelquin_native_x1005)
  pelquin_assemble(fx_jt native_jump_table.nes ${NATIVE_FX}/jump_table.s ${NATIVE_FX}/jump_table.cfg)
  set(jt_dir ${CMAKE_BINARY_DIR}/native_gen)
  pelquin_generate_seeded(jt_plain ${jt_dir}/jump_table_plain ${fx_jt} "" "" --slots 1F:7 --name jump_table)
  add_executable(pelquin_native_jt_plain ${CMAKE_SOURCE_DIR}/host/app/main.cpp ${jt_plain})
  target_link_libraries(pelquin_native_jt_plain PRIVATE pelquin_host_linked)
  set(jt_seed ${jt_dir}/jump_table.miss)
  add_custom_command(OUTPUT ${jt_seed}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${jt_seed}
    COMMAND $<TARGET_FILE:pelquin_native_jt_plain> ${fx_jt} --frames 20 --no-save --miss-log ${jt_seed} > /dev/null
    DEPENDS pelquin_native_jt_plain ${fx_jt}
    COMMENT "Writing the miss log of the unseeded jump-table build")
  # The seeded build also declares a hook site at the dispatcher (no plugin: it never fires,
  # but native code leaves before it).
  pelquin_generate_seeded(jt_seeded ${jt_dir}/jump_table_seeded ${fx_jt} "${jt_seed}" "dispatch=F800"
    --slots 1F:7 --name jump_table)
  add_executable(pelquin_native_jt_seeded ${CMAKE_SOURCE_DIR}/host/app/main.cpp ${jt_seeded})
  target_link_libraries(pelquin_native_jt_seeded PRIVATE pelquin_host_linked)
  add_test(NAME native_unseeded_jump_table
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:pelquin_native_jt_plain> -DIMAGE=${fx_jt} -DFRAMES=60
            -DFLOOR=0 -DCEILING=20 -DOUT=${jt_dir}/headless_jt_plain -P ${NATIVE_TESTS}/compare_run.cmake)
  add_test(NAME native_seeded_jump_table
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:pelquin_native_jt_seeded> -DIMAGE=${fx_jt} -DFRAMES=60
            -DFLOOR=95 -DOUT=${jt_dir}/headless_jt_seeded -P ${NATIVE_TESTS}/compare_run.cmake)
endif()

# Public NROM images (all eight slots of their PRG), seeded from an interpreted run's miss
# log, each in a host program of its own: headless hash lines must match --interp-only.
# name | manifest path | frames | floor % | extra options
set(NATIVE_PUBLIC
  "accuracycoin|accuracycoin/AccuracyCoin.nes|12000|95|--acccoin"
  "instr_basics|nes-test-roms/instr_test-v5/rom_singles/01-basics.nes|400|95|"
  "cli_latency|nes-test-roms/cpu_interrupts_v2/rom_singles/1-cli_latency.nes|400|95|"
  "branch_irq|nes-test-roms/cpu_interrupts_v2/rom_singles/5-branch_delays_irq.nes|600|95|"
  "branch_basics|nes-test-roms/branch_timing_tests/1.Branch_Basics.nes|300|95|"
  "nmi_timing|nes-test-roms/ppu_vbl_nmi/rom_singles/05-nmi_timing.nes|600|95|"
  "dummy_reads|nes-test-roms/instr_misc/rom_singles/03-dummy_reads.nes|300|95|"
  "apu_jitter|nes-test-roms/apu_test/rom_singles/4-jitter.nes|300|95|")
if(TARGET pelquin_native_x1005 AND EXISTS ${PELQUIN_TESTROMS}/manifest.tsv)
  foreach(entry ${NATIVE_PUBLIC})
    string(REPLACE "|" ";" f "${entry}")
    list(GET f 0 name)
    list(GET f 1 path)
    list(GET f 2 frames)
    list(GET f 3 floor)
    list(GET f 4 extra)
    set(img ${PELQUIN_TESTROMS}/${path})
    if(NOT EXISTS ${img})
      continue()
    endif()
    set(seed ${CMAKE_BINARY_DIR}/native_gen/${name}.seed)
    add_custom_command(OUTPUT ${seed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/native_gen
      COMMAND ${CMAKE_COMMAND} -E rm -f ${seed}
      COMMAND $<TARGET_FILE:pelquin-runtime> ${img} --frames ${frames} --no-save --interp-only --miss-log ${seed} ${extra}
              > /dev/null || ${CMAKE_COMMAND} -E true
      COMMAND ${CMAKE_COMMAND} -E touch ${seed}
      DEPENDS pelquin-runtime ${img}
      COMMENT "Seeding native code for ${path}")
    pelquin_generate(pub_gen ${CMAKE_BINARY_DIR}/native_gen/${name} ${img} --slots power-on --name ${name}
      --seed ${seed} DEPENDS ${seed})
    add_executable(pelquin_native_${name} ${CMAKE_SOURCE_DIR}/host/app/main.cpp ${pub_gen})
    target_link_libraries(pelquin_native_${name} PRIVATE pelquin_host_linked)
    add_test(NAME native_public_${name}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:pelquin_native_${name}> -DIMAGE=${img} -DFRAMES=${frames}
              -DFLOOR=${floor} "-DEXTRA=${extra}" -DOUT=${CMAKE_BINARY_DIR}/native_gen/headless_${name}
              -P ${NATIVE_TESTS}/compare_run.cmake)
    set_tests_properties(native_public_${name} PROPERTIES TIMEOUT 900)
  endforeach()
endif()
