pv_add_bench(codec_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/codec_bench.cpp
  DEPS pv_files)
