if(TARGET vb_server)
  vb_add_bench(bench_server SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_server.cpp LIBS vb_server)
endif()
