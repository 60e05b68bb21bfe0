# Installation (cmake --install) and packages (cpack: .deb and .tar.gz). An installed picvane finds
# its data folder from its own folder (PV_BIN_TO_DATA_DIR), so the tree can be moved as a whole.
set(PV_DATA ${PROJECT_SOURCE_DIR}/data)
set(PV_DATA_DEST ${CMAKE_INSTALL_DATADIR}/picvane)

install(TARGETS picvane picvane-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Companion files: the Japanese catalogue, the shipped settings, the help page, other languages.
install(FILES ${PV_DATA}/picvane.MSG ${PV_DATA}/picvane.INI ${PV_DATA}/Picvane.html ${PV_DATA}/Picvane.css
        DESTINATION ${PV_DATA_DEST})
install(DIRECTORY ${PV_DATA}/lang DESTINATION ${PV_DATA_DEST})

# Desktop integration.
install(FILES ${PV_DATA}/desktop/${PV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PV_DATA}/metainfo/${PV_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/data/${PV_APP_ID}.metainfo.xml
               @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/${PV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PV_DATA}/mime/picvane.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${PV_DATA}/picvane.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
install(FILES ${PV_DATA}/icons/picvane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${PV_APP_ID}.svg)
set(PV_MIME_ICONS application-x-picvane-still application-x-picvane-animation)
foreach(icon IN LISTS PV_MIME_ICONS)
  install(FILES ${PV_DATA}/icons/mimetypes/${icon}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)
endforeach()
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PV_DATA}/icons/${size}x${size}/picvane.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${PV_APP_ID}.png)
  foreach(icon IN LISTS PV_MIME_ICONS)
    install(FILES ${PV_DATA}/icons/${size}x${size}/mimetypes/${icon}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/mimetypes)
  endforeach()
endforeach()
# Man pages and the changelog are installed compressed (gzip -9n: reproducible, as Debian asks).
include(${CMAKE_CURRENT_LIST_DIR}/ReuseCopyright.cmake)
find_program(PV_GZIP gzip REQUIRED)
function(pv_gzip source output)
  execute_process(COMMAND ${PV_GZIP} -9nc ${source} OUTPUT_FILE ${output} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
foreach(page picvane picvane-convert)
  configure_file(${PV_DATA}/man/${page}.1.in ${CMAKE_BINARY_DIR}/data/${page}.1 @ONLY)
  pv_gzip(${CMAKE_BINARY_DIR}/data/${page}.1 ${CMAKE_BINARY_DIR}/data/${page}.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/data/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PV_DATA}/changelog ${PROJECT_SOURCE_DIR}/REUSE.toml)
pv_gzip(${PV_DATA}/changelog ${CMAKE_BINARY_DIR}/data/changelog.gz)
pv_reuse_copyright(${PROJECT_SOURCE_DIR}/REUSE.toml ${CMAKE_BINARY_DIR}/data/copyright Picvane
                   "https://picvane.example/")
install(FILES ${PV_DATA}/completion/picvane-convert DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/data/copyright
              ${CMAKE_BINARY_DIR}/data/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/picvane)

# An install into a prefix of its own (no DESTDIR, not a package's staging folder) refreshes that
# prefix's MIME database, desktop entry cache and icon cache, when those tools are there, so that
# its file types, "Open with" and icons work at once.
install(CODE "set(pv_datadir \"${CMAKE_INSTALL_DATADIR}\")")
install(CODE [[
if("$ENV{DESTDIR}" STREQUAL "" AND "$ENV{PV_PACKAGING}" STREQUAL "")
  set(share "${CMAKE_INSTALL_PREFIX}/${pv_datadir}")
  foreach(step "update-mime-database;${share}/mime" "update-desktop-database;-q;${share}/applications"
               "gtk-update-icon-cache;-q;-t;-f;${share}/icons/hicolor")
    list(POP_FRONT step tool)
    find_program(pv_tool_${tool} ${tool})
    if(pv_tool_${tool})
      list(JOIN step " " arguments)
      message(STATUS "Refreshing: ${tool} ${arguments}")
      execute_process(COMMAND ${pv_tool_${tool}} ${step} RESULT_VARIABLE result OUTPUT_QUIET)
      if(NOT result EQUAL 0)
        message(WARNING "${tool} failed (${result}); run it yourself: ${tool} ${arguments}")
      endif()
    endif()
  endforeach()
endif()
]])

# Packages.
set(CPACK_PACKAGE_NAME picvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Picvane developers")
set(CPACK_PACKAGE_CONTACT "Picvane developers <picvane@picvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Animations for a dot-matrix panel from pictures and movies")
# The .deb's extended description: lines within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Picvane turns pictures (BMP, JPEG, PNG, TIFF, WebP, GIF) and movies (AVI,
MP4, MOV, MKV, WebM, MPEG, TS, WMV, FLV, 3GP, animated GIF, APNG and WebP) into
short animations or still pictures for the small dot-matrix panel of a device,
with zoom-pan, dissolve and wipe frames, dithering to four greys, effects and
decorated text, and exports them as animated GIF or APNG. picvane-convert runs
the same pipeline from the command line.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://picvane.example/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PicvaneCPackConfig.cmake)
# .deb: the shared libraries' packages come from dpkg-shlibdeps; what is loaded at run time (the Qt
# platform plugins, the Japanese font, Qt's translations, the desktop's opener) is named here; the
# Wayland plugin is recommended (without it the window runs on a Wayland desktop through XWayland).
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-image-formats-plugins, fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n, fonts-dejavu-core, xdg-utils")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
include(CPack)
