if(TARGET pv_input)
  pv_add_bench(loader_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/loader_bench.cpp ${PROJECT_SOURCE_DIR}/tests/support/fixtures.cpp
    DEPS pv_input pv_options PNG::PNG JPEG::JPEG PkgConfig::FFMPEG Qt6::Gui)
endif()
