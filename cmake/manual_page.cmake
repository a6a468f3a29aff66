# cmake -DSCDOC=scdoc -DGZIP=gzip -DSOURCE=docs/NAME.N.scd -DSOURCE_DIR=... -DOUTPUT=NAME.N.gz
#   -P manual_page.cmake
# Builds a manual page from its scdoc source, dated by cmake/source_date.cmake, and compresses
# it as manual pages are installed. gzip -n leaves out the name and time of the uncompressed
# page, so that the same page compresses to the same bytes. It runs at each build, as a new
# commit redates the page, and rewrites OUTPUT only when that changes it.
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
source_date("${SOURCE_DIR}" "${SOURCE}" time)
set(ENV{SOURCE_DATE_EPOCH} "${time}")  # the date scdoc writes into the page's header
string(REGEX REPLACE "\\.gz$" "" page "${OUTPUT}")
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${page}
  RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  file(REMOVE ${page})
  message(FATAL_ERROR "scdoc could not build ${SOURCE}: ${errors}")
endif()
execute_process(COMMAND ${GZIP} -9 -n -c INPUT_FILE ${page} OUTPUT_FILE ${OUTPUT}.new
  COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
