# cmake -DSOURCE=<file> -DTARGET=<file> -P copy_if_missing.cmake: copies only when TARGET does not exist,
# so that the settings the program wrote back survive a rebuild.
if(NOT EXISTS "${TARGET}")
  configure_file("${SOURCE}" "${TARGET}" COPYONLY)
endif()
