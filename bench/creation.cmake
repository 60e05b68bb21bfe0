pv_add_bench(creation_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/creation_bench.cpp
  DEPS pv_cut)
