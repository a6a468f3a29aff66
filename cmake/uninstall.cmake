# cmake -DMANIFEST=BUILD/install_manifest.txt -P uninstall.cmake: removes every file the last
# install listed, and the program's own data folder once it is empty. The folders it shares
# with other programs (bin, share/man, share/icons ...) stay.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST} not found: nothing was installed from this build")
endif()
# The manifest holds one path a line, byte for byte as installed. It is split at its newlines
# alone: file(STRINGS) would also split at every byte outside ASCII (and, with ENCODING UTF-8, at
# every byte that is not UTF-8, which a path may hold), so that a prefix with an accent would
# leave the tail of a path: another install's file, or one under /.
file(READ "${MANIFEST}" manifest)
while(NOT manifest STREQUAL "")
  string(FIND "${manifest}" "\n" end)
  if(end EQUAL -1)
    set(file "${manifest}")
    set(manifest "")
  else()
    string(SUBSTRING "${manifest}" 0 ${end} file)
    math(EXPR next "${end} + 1")
    string(SUBSTRING "${manifest}" ${next} -1 manifest)
  endif()
  # CMake writes a prefix's semicolons as line breaks, which leaves pieces of a path: only a
  # whole path to a file is removed.
  if(NOT IS_ABSOLUTE "${file}" OR IS_DIRECTORY "${file}")
    if(NOT file STREQUAL "")
      message(WARNING "Left alone: '${file}' is no installed file")
    endif()
    continue()
  endif()
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  get_filename_component(folder_name "${folder}" NAME)
  if(folder_name STREQUAL "mazewalk" AND IS_DIRECTORY "${folder}")
    file(GLOB left "${folder}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${folder}")
    endif()
  endif()
endwhile()
