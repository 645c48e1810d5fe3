# pelquin_subsystem(NAME): static library pelquin_NAME from NAME/**/*.cpp.
function(pelquin_subsystem name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  add_library(pelquin_${name} STATIC ${srcs})
  if(EXISTS ${CMAKE_SOURCE_DIR}/${name}/extra.cmake)
    include(${CMAKE_SOURCE_DIR}/${name}/extra.cmake)
  endif()
endfunction()

# pelquin_assemble(OUT_VAR NAME SOURCE CONFIG [INCLUDES...]): assembles a 6502 source with
# ca65/ld65 into ${CMAKE_BINARY_DIR}/roms/NAME and stores the output path in OUT_VAR.
find_program(PELQUIN_CA65 ca65)
find_program(PELQUIN_LD65 ld65)
function(pelquin_assemble out name source config)
  set(dir ${CMAKE_BINARY_DIR}/roms)
  set(obj ${dir}/${name}.o)
  set(rom ${dir}/${name})
  add_custom_command(OUTPUT ${rom}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${PELQUIN_CA65} -o ${obj} ${source}
    COMMAND ${PELQUIN_LD65} -C ${config} -o ${rom} ${obj}
    DEPENDS ${source} ${config} ${ARGN}
    COMMENT "Assembling ${name}")
  set(${out} ${rom} PARENT_SCOPE)
endfunction()
