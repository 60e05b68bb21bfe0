# The insert-position dialog TdlgIns; included by this folder's CMakeLists.txt.
pv_library(pv_dialogs_input
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dlg_ins.cpp ${CMAKE_CURRENT_LIST_DIR}/dlg_ins.h
  DEPS Qt6::Widgets)
