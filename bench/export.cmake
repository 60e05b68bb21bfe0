pv_add_bench(export_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/export_bench.cpp
  DEPS pv_export)
