# cpack -G DEB in the build folder makes a Debian package of what an install puts in place (see
# data/CMakeLists.txt), under /usr, its binary stripped and its dependencies computed from the
# libraries the binary links (dpkg-shlibdeps, of dpkg-dev). It is made to pass lintian as
# Debian's own game packages do: in section games with the program in /usr/games, its manual
# page in man6, a maintainer with an address, a Debian changelog, and the overrides of the tags
# that do not apply to it, each with its reason (data/lintian-overrides).
set(CPACK_PACKAGE_NAME mazewalk)
set(CPACK_PACKAGE_VENDOR "the mazewalk developers")
# The package's maintainer, whom Debian's tools require to have an address. The default is one
# at the domain of the project's web address: a placeholder, as that domain is, until the
# publisher sets both.
string(REGEX REPLACE "^[a-z]+://([^/:]+).*$" "\\1" homepage_domain "${MAZEWALK_HOMEPAGE}")
set(MAZEWALK_MAINTAINER "the mazewalk developers <mazewalk@${homepage_domain}>" CACHE STRING
  "the Debian package's maintainer, NAME <ADDRESS>")
set(CPACK_PACKAGE_CONTACT "${MAZEWALK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "first-person walk through a small ray-cast maze")
set(CPACK_PACKAGE_DESCRIPTION "A real-time first-person walk through a small maze of ten by ten
cells, drawn by ray casting on an emulated 320 x 200 screen with 256 palette
colours. Walks can be recorded as key scripts and replayed without a window,
with traces of every frame, screenshots and captures as animated GIF, MP4 or
WebM; a built-in benchmark measures the drawing speed.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${MAZEWALK_HOMEPAGE}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The project's own version with a Debian revision: the package is made apart from the source
# it packages, and so carries a Debian changelog of its own.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # mazewalk_VERSION-1_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The files of the package alone, beside what an install puts: the changelog, dated by the
# commit (cmake/debian_changelog.cmake), and lintian's overrides. cpack copies the tree of
# debian/ in the build folder into the package's /usr.
set(debian_tree ${CMAKE_BINARY_DIR}/debian)
set(changelog ${debian_tree}/share/doc/mazewalk/changelog.Debian.gz)
add_custom_target(mazewalk_debian_changelog ALL
  COMMAND ${CMAKE_COMMAND} -DPACKAGE=${CPACK_PACKAGE_NAME}
          -DVERSION=${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}
          -DMAINTAINER=${MAZEWALK_MAINTAINER} -DGZIP=${GZIP} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DOUTPUT=${changelog} -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
  BYPRODUCTS ${changelog}
  COMMENT "Writing the Debian changelog"
  VERBATIM)
add_dependencies(mazewalk mazewalk_debian_changelog)
configure_file(${PROJECT_SOURCE_DIR}/data/lintian-overrides
  ${debian_tree}/share/lintian/overrides/mazewalk COPYONLY)
string(REGEX REPLACE "^/" "" packaging_prefix "${CPACK_PACKAGING_INSTALL_PREFIX}")
set(CPACK_INSTALLED_DIRECTORIES "${debian_tree};${packaging_prefix}")
include(CPack)
