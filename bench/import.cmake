vb_add_bench(bench_import SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_import.cpp LIBS vb_import vb_test_workbook)
