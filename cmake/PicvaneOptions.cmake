# Shared compile settings for every Picvane target: call pv_target_defaults(target).

# The desktop's name of the application (desktop entry, icon, AppStream id).
set(PV_APP_ID example.picvane.Picvane)
# An installed program finds its data folder relative to its own folder.
include(GNUInstallDirs)
file(RELATIVE_PATH PV_BIN_TO_DATA_DIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/picvane)
add_library(pv_options INTERFACE)
target_compile_options(pv_options INTERFACE -Wall -Wextra -Wpedantic)
if(PV_WERROR)
  target_compile_options(pv_options INTERFACE -Werror)
endif()
target_compile_definitions(pv_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_FOREACH QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  PV_FILE_VERSION="${PROJECT_VERSION}" PV_PRODUCT_NAME="Picvane"
  PV_BIN_TO_DATA_DIR="${PV_BIN_TO_DATA_DIR}" PV_APP_ID="${PV_APP_ID}")

if(PV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(pv_library name)
  # pv_library(<name> SOURCES ... DEPS ...)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC pv_options ${ARG_DEPS})
endfunction()

if(PV_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
