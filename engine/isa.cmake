# Compiler settings of the engine. The kernels pick their instruction set at run time (target
# attributes and __builtin_cpu_supports), so no file is built for a processor the machine may
# not have. Products are never fused with sums behind the code's back, so that every
# instruction-set variant gives identical results. The block loops of the renderer, the
# streaming processor and the mixing are vectorised at -O3; -fno-trapping-math only lets their
# clamps become vector selects and min/max instructions.
if(TARGET vesk_engine)
  target_compile_options(vesk_engine PRIVATE -ffp-contract=off)
  set_source_files_properties(
    ${CMAKE_SOURCE_DIR}/engine/renderer.cpp
    ${CMAKE_SOURCE_DIR}/engine/stream.cpp
    ${CMAKE_SOURCE_DIR}/engine/mixing.cpp
    ${CMAKE_SOURCE_DIR}/engine/convolve.cpp
    PROPERTIES COMPILE_OPTIONS "-O3;-fno-trapping-math")
endif()
