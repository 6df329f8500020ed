vb_add_bench(bench_engines SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_engines.cpp
             LIBS vb_scoring vb_draw vb_test_support)
