if(TARGET pv_form)
  pv_add_bench(input_view_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_view_bench.cpp ${PROJECT_SOURCE_DIR}/tests/support/fixtures.cpp
            ${PROJECT_SOURCE_DIR}/tests/support/scripted_prompts.cpp
    DEPS pv_form pv_options PNG::PNG JPEG::JPEG PkgConfig::FFMPEG Qt6::Widgets)
endif()
