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

# Hardening of the distribution (what Debian's packages are built with): fortified libc calls, the
# strong stack protector, read-only relocations bound at start, position-independent executables.
# The flags come from dpkg-buildflags where it is installed (so they follow the release), else from
# the list below. Not for the sanitizer and fuzz builds, which bring their own instrumentation.
option(PV_HARDENING "Build with the distribution's hardening flags" ON)
if(PV_HARDENING AND NOT PV_SANITIZE AND NOT PV_BUILD_FUZZ)
  set(pv_hardening_compile -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
  set(pv_hardening_link -Wl,-z,relro -Wl,-z,now)
  find_program(PV_DPKG_BUILDFLAGS dpkg-buildflags)
  if(PV_DPKG_BUILDFLAGS)
    set(pv_flags "")
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                              ${PV_DPKG_BUILDFLAGS} --get ${kind}
                      OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
      if(result EQUAL 0)
        separate_arguments(value UNIX_COMMAND "${value}")
        list(APPEND pv_flags ${value})
      endif()
    endforeach()
    # Only the hardening among them: optimisation, debugging and path mapping stay the build type's.
    set(pv_from_dpkg_compile ${pv_flags})
    list(FILTER pv_from_dpkg_compile INCLUDE REGEX "^(-D_FORTIFY_SOURCE=|-fstack-|-fcf-protection|-mbranch-protection=|-Wformat|-Werror=format-security)")
    set(pv_from_dpkg_link ${pv_flags})
    list(FILTER pv_from_dpkg_link INCLUDE REGEX "^-Wl,-z,")
    if(pv_from_dpkg_compile AND pv_from_dpkg_link)
      list(REMOVE_DUPLICATES pv_from_dpkg_compile)
      list(REMOVE_DUPLICATES pv_from_dpkg_link)
      set(pv_hardening_compile ${pv_from_dpkg_compile})
      set(pv_hardening_link ${pv_from_dpkg_link})
    endif()
  endif()
  # Fortification needs optimisation: a Debug build (-O0) leaves it out rather than warn.
  foreach(flag IN LISTS pv_hardening_compile)
    if(flag MATCHES "^-D_FORTIFY_SOURCE=")
      target_compile_options(pv_options INTERFACE "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>"
                                                  "$<$<NOT:$<CONFIG:Debug>>:${flag}>")
    else()
      target_compile_options(pv_options INTERFACE ${flag})
    endif()
  endforeach()
  target_link_options(pv_options INTERFACE ${pv_hardening_link})
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  message(STATUS "Hardening: ${pv_hardening_compile} ${pv_hardening_link} -pie")
endif()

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
