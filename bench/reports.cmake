vb_add_bench(bench_reports SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_reports.cpp LIBS vb_reports vb_test_support)
