# The frame-range dialog TFormF; included by this folder's CMakeLists.txt.
pv_library(pv_dialogs_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/form_f.cpp ${CMAKE_CURRENT_LIST_DIR}/form_f.h
  DEPS pv_widgets Qt6::Widgets)
