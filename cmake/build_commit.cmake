# cmake -DSOURCE_DIR=... -DOUTPUT=build_commit.cpp [-DCOMMIT=HASH] -P build_commit.cmake: writes
# the commit that SOURCE_DIR holds, and whether its tracked files differ from it, as the two
# functions of host/about/build_info.h. Outside a git checkout (a source tarball, or no git
# installed) the commit is COMMIT, or else none. OUTPUT is rewritten only when it changes, so
# an unchanged commit compiles nothing.
set(commit "${COMMIT}")
set(modified false)
find_program(GIT git)
if(NOT commit AND GIT)
  # The checkout must be SOURCE_DIR's own, not one that merely holds an unpacked tarball.
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
  endif()
  if(NOT failed AND top STREQUAL source)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
      OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
      OUTPUT_VARIABLE changes ERROR_QUIET)
    if(changes)
      set(modified true)
    endif()
  endif()
endif()
set(text "// Written by cmake/build_commit.cmake at each build.
#include \"host/about/build_info.h\"

namespace host {

std::string_view BuildCommit() {
  return \"${commit}\";
}

bool BuiltFromModifiedTree() {
  return ${modified};
}

}  // namespace host
")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
