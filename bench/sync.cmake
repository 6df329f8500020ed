if(TARGET vb_sync AND TARGET vb_test_server AND TARGET vb_test_support)
  vb_add_bench(bench_sync SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_sync.cpp
               LIBS vb_sync vb_test_server vb_test_support)
endif()
