if(TARGET pv_input AND TARGET pv_cut)
  pv_add_bench(creation_window_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/creation_window_bench.cpp ${PROJECT_SOURCE_DIR}/tests/support/fixtures.cpp
    DEPS pv_cut pv_input pv_options PNG::PNG JPEG::JPEG PkgConfig::FFMPEG Qt6::Gui)
endif()
