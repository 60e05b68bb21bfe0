pv_add_fuzz(codec_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/codec_fuzz.cpp
  DEPS pv_files)
