# Profile files and the message catalogue: arbitrary bytes as an INI / ".MSG" file.
pv_add_fuzz(profile_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_fuzz.cpp
  DEPS pv_catalogue Qt6::Core)
