if(TARGET pv_input)
  pv_add_fuzz(stills_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/stills_fuzz.cpp DEPS pv_input)
endif()
