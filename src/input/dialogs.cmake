# The insert-position dialog TdlgIns and the picture open dialog SPictureDialog; included by this
# folder's CMakeLists.txt.
pv_library(pv_dialogs_input
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dlg_ins.cpp ${CMAKE_CURRENT_LIST_DIR}/dlg_ins.h
          ${CMAKE_CURRENT_LIST_DIR}/picture_dialog.cpp ${CMAKE_CURRENT_LIST_DIR}/picture_dialog.h
  DEPS pv_input pv_imaging Qt6::Widgets)
