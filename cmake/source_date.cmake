# source_date(SOURCE_DIR FILE VARIABLE): the time, in seconds since 1970, that dates what a
# build writes, so that two builds of one commit write the same bytes on any day. It is
# SOURCE_DATE_EPOCH when that is set (as Debian's package builds set it); else the time of the
# commit that SOURCE_DIR holds; else, outside a git checkout of its own (a source tarball), the
# time FILE was last changed, which unpacking keeps.
function(source_date source_dir file variable)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(${variable} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()
  find_program(GIT git)
  if(GIT)
    # The checkout must be SOURCE_DIR's own, not one that merely holds an unpacked tarball.
    execute_process(COMMAND ${GIT} -C ${source_dir} rev-parse --show-toplevel
      OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${source_dir}" source)
      if(top STREQUAL source)
        execute_process(COMMAND ${GIT} -C ${source_dir} log -1 --format=%ct
          OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      endif()
    endif()
  endif()
  if(NOT time MATCHES "^[0-9]+$")
    file(TIMESTAMP "${file}" time "%s" UTC)
  endif()
  set(${variable} "${time}" PARENT_SCOPE)
endfunction()
