# cmake -DPACKAGE=NAME -DVERSION=VERSION-REVISION -DMAINTAINER="NAME <ADDRESS>" -DGZIP=gzip
#   -DSOURCE_DIR=... -DOUTPUT=changelog.Debian.gz -P debian_changelog.cmake
# The Debian changelog of a package made from the project's own tree: one entry, for its
# version, dated by cmake/source_date.cmake (the commit's time) so that it is the same on any
# day, and compressed without a name or time of its own (gzip -n). It runs at each build, as a
# new commit redates it, and rewrites OUTPUT only when that changes it.
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
source_date("${SOURCE_DIR}" "${SOURCE_DIR}/CMakeLists.txt" time)
set(ENV{SOURCE_DATE_EPOCH} "${time}")  # the time that string(TIMESTAMP) formats
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(REGEX REPLACE "-[^-]*$" "" upstream_version "${VERSION}")
set(changelog ${OUTPUT}.text)
file(WRITE ${changelog} "${PACKAGE} (${VERSION}) unstable; urgency=medium

  * ${PACKAGE} ${upstream_version}, packaged from its own source tree.

 -- ${MAINTAINER}  ${date}
")
execute_process(COMMAND ${GZIP} -9 -n -c INPUT_FILE ${changelog} OUTPUT_FILE ${OUTPUT}.new
  COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new ${changelog})
