# Start-up of the desktop program: cold start to the first painted window, and its memory.
if(TARGET vangbord)
  vb_add_bench(bench_startup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_startup.cpp)
  target_compile_definitions(bench_startup PRIVATE VB_PROGRAM="$<TARGET_FILE:vangbord>")
  add_dependencies(bench_startup vangbord)
endif()
