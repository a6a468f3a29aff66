# cpack -G DEB in the build folder makes a Debian package of what an install puts in place (see
# data/CMakeLists.txt), under /usr, its binary stripped and its dependencies computed from the
# libraries the binary links (dpkg-shlibdeps, of dpkg-dev).
set(CPACK_PACKAGE_NAME mazewalk)
set(CPACK_PACKAGE_VENDOR "the mazewalk developers")
set(CPACK_PACKAGE_CONTACT "the mazewalk developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "first-person walk through a small ray-cast maze")
set(CPACK_PACKAGE_DESCRIPTION "A real-time first-person walk through a small maze of ten by ten
cells, drawn by ray casting on an emulated 320 x 200 screen with 256 palette
colours. Walks can be recorded as key scripts and replayed without a window,
with traces of every frame, screenshots and animated GIF captures; a built-in
benchmark measures the drawing speed.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${MAZEWALK_HOMEPAGE}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # mazewalk_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
