# Runs PROGRAM (a host program carrying native code) on IMAGE twice, natively and with
# --interp-only, and fails unless the per-frame hash files are identical, the exit codes and
# result lines agree, and the native cycle share reaches FLOOR percent (and, with CEILING, stays
# at or below CEILING percent).
#   cmake -DPROGRAM=... -DIMAGE=... -DFRAMES=... -DFLOOR=... -DOUT=... [-DEXTRA="a;b"]
#         [-DCEILING=...] -P compare_run.cmake
foreach(mode native interp)
  set(args ${IMAGE} --frames ${FRAMES} --no-save --hash-out ${OUT}.${mode}.hash ${EXTRA})
  if(mode STREQUAL "interp")
    list(APPEND args --interp-only)
  endif()
  execute_process(COMMAND ${PROGRAM} ${args} OUTPUT_VARIABLE out_${mode} ERROR_VARIABLE err_${mode}
                  RESULT_VARIABLE rc_${mode})
endforeach()
if(NOT rc_native STREQUAL rc_interp)
  message(FATAL_ERROR "exit codes differ: native ${rc_native}, interpreted ${rc_interp}\n${err_native}")
endif()
if(NOT rc_native MATCHES "^[01]$")
  message(FATAL_ERROR "run failed (${rc_native}): ${err_native}")
endif()
file(READ ${OUT}.native.hash h_native)
file(READ ${OUT}.interp.hash h_interp)
if(h_native STREQUAL "")
  message(FATAL_ERROR "no hash lines written")
endif()
if(NOT h_native STREQUAL h_interp)
  message(FATAL_ERROR "per-frame hash lines differ between native and interpreted runs (${OUT}.*.hash)")
endif()
# Result lines (everything but the mode/cycle summary and its indented details, and the wall
# time line) must agree.
foreach(mode native interp)
  string(REGEX REPLACE "mode=[^\n]*\n" "" r_${mode} "${out_${mode}}")
  string(REGEX REPLACE "time: [^\n]*\n" "" r_${mode} "${r_${mode}}")
  string(REGEX REPLACE "\n  [^\n]*" "" r_${mode} "${r_${mode}}")
endforeach()
if(NOT r_native STREQUAL r_interp)
  message(FATAL_ERROR "result lines differ:\nnative:\n${r_native}\ninterpreted:\n${r_interp}")
endif()
string(REGEX MATCH "native_cycles=[0-9]+ \\(([0-9.]+)%\\)" m "${out_native}")
if(NOT m)
  message(FATAL_ERROR "no native cycle share in: ${out_native}")
endif()
if(CMAKE_MATCH_1 LESS FLOOR)
  message(FATAL_ERROR "native cycle share ${CMAKE_MATCH_1}% is below the floor of ${FLOOR}%")
endif()
if(DEFINED CEILING AND CMAKE_MATCH_1 GREATER CEILING)
  message(FATAL_ERROR "native cycle share ${CMAKE_MATCH_1}% is above the ceiling of ${CEILING}%")
endif()
message(STATUS "identical over ${FRAMES} frames; native share ${CMAKE_MATCH_1}%")
