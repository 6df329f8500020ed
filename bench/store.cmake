if(TARGET vb_store AND TARGET vb_test_support)
  vb_add_bench(bench_store SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_store.cpp
               LIBS vb_store vb_entries vb_test_support)
endif()
