# Read by cpack for each package: marks installs into a package's staging folder, which must not
# refresh the desktop's caches (see PicvaneInstall.cmake).
set(ENV{PV_PACKAGING} 1)
