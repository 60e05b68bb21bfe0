if(TARGET pv_imaging)
  pv_add_fuzz(dib_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/dib_fuzz.cpp DEPS pv_imaging)
endif()
