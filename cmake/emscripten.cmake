# The WebAssembly build: emscripten's own toolchain file, wherever its installation is (Debian's
# emscripten says /usr/share/emscripten). em-config is asked once per configure run, not again
# for each check's test project, which reads this file anew.
if(NOT DEFINED ENV{MAZEWALK_EMSCRIPTEN_ROOT})
  execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE emscripten_root
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(ENV{MAZEWALK_EMSCRIPTEN_ROOT} "${emscripten_root}")
endif()
include($ENV{MAZEWALK_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
