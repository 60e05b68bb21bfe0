pv_add_bench(undo_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/undo_bench.cpp
  DEPS pv_undo)
