if(TARGET pv_input)
  pv_add_fuzz(riff_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/riff_fuzz.cpp DEPS pv_input)
endif()
