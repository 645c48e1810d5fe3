# The test-ROM harness and one CTest entry per image of the public test ROM manifest and
# CPU/picture alignment (PELQUIN_TESTROM_ALIGNS; "testrom:PATH" is alignment 0,
# "testrom@N:PATH" alignment N). Images named in tests/testrom/expect/*.txt must pass (at the
# alignments their line names); any other image is reported as skipped when it fails and says
# "NEW PASS" when it passes, so a regression fails CI and a new pass shows.
set(PELQUIN_TESTROM_ALIGNS "0;1;2;3" CACHE STRING "CPU/picture alignments the test ROM list runs at")
add_executable(pelquin-testrom
  ${CMAKE_CURRENT_LIST_DIR}/pelquin_testrom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testrom_machine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testrom_verdict.cpp)
target_link_libraries(pelquin-testrom PRIVATE pelquin_libs)

# The verdict rules on synthetic frames (no image needed).
add_executable(test_testrom
  ${CMAKE_CURRENT_LIST_DIR}/testrom_verdict_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testrom_verdict.cpp)
target_link_libraries(test_testrom PRIVATE pelquin_libs GTest::gtest GTest::gtest_main)
gtest_discover_tests(test_testrom DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)

set(_testrom_manifest "${PELQUIN_TESTROMS}/manifest.tsv")
if(EXISTS "${_testrom_manifest}")
  file(STRINGS "${_testrom_manifest}" _testrom_lines)
  foreach(_line IN LISTS _testrom_lines)
    string(REPLACE "\t" ";" _cols "${_line}")
    list(LENGTH _cols _n)
    if(_n LESS 7)
      continue()
    endif()
    list(GET _cols 0 _path)
    list(GET _cols 5 _result)
    list(GET _cols 6 _frames)
    if(_path STREQUAL "path")
      continue()
    endif()
    foreach(_align IN LISTS PELQUIN_TESTROM_ALIGNS)
      if(_align STREQUAL "0")
        set(_name "testrom:${_path}")
      else()
        set(_name "testrom@${_align}:${_path}")
      endif()
      add_test(NAME "${_name}"
        COMMAND pelquin-testrom --result ${_result} --frames ${_frames} --align ${_align}
                --expect ${CMAKE_CURRENT_LIST_DIR}/expect --name ${_path}
                ${PELQUIN_TESTROMS}/${_path})
      set_tests_properties("${_name}" PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600
        LABELS testrom)
    endforeach()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_testrom_manifest}")
else()
  add_test(NAME "testrom:manifest"
    COMMAND ${CMAKE_COMMAND} -E echo "test ROM folder absent (${PELQUIN_TESTROMS}): images skipped")
  set_tests_properties("testrom:manifest" PROPERTIES SKIP_REGULAR_EXPRESSION "absent")
endif()

# Two images of our own that show the rules on the whole console: a zero-page test that waits
# in an NMI-driven jump-to-self before its end, and a $6000-protocol test that finds no RAM
# there and prints its pass on the second nametable only.
set(_fx ${CMAKE_SOURCE_DIR}/tests/roms/testrom)
pelquin_assemble(_fx_wait testrom_wait_loop.nes ${_fx}/wait_loop.s ${_fx}/nrom.cfg)
pelquin_assemble(_fx_probe testrom_screen_probe.nes ${_fx}/screen_probe.s ${_fx}/nrom.cfg)
add_custom_target(pelquin_testrom_fixtures ALL DEPENDS ${_fx_wait} ${_fx_probe})
add_test(NAME "testrom:fixture/wait_loop"
  COMMAND pelquin-testrom --result zp_f8 --frames 120 ${_fx_wait})
add_test(NAME "testrom:fixture/screen_probe"
  COMMAND pelquin-testrom --result p6000 --frames 120 ${_fx_probe})
