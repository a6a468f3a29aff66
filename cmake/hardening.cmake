# The hardening that Debian's packages are built with (dpkg-buildflags' hardening=+all), for
# every target: glibc's checked string and memory functions (_FORTIFY_SOURCE, which needs the
# optimiser, so not in Debug builds), stack canaries and stack-clash probes, control-flow
# landing pads on x86, read-only relocations resolved at start (relro, bindnow), and a
# position-independent program. None of them touches a floating-point operation. The
# sanitized and fuzzing builds go without: the sanitizers check memory themselves and replace
# the functions that _FORTIFY_SOURCE would check.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)
if(MAZEWALK_SANITIZE OR MAZEWALK_BUILD_FUZZERS)
  return()
endif()

check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Undefined first, as a compiler may define it already and a second definition warns.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "MAZEWALK_HAS${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  if(${has_flag})
    add_compile_options(${flag})
  endif()
endforeach()
check_linker_flag(CXX "LINKER:-z,relro,-z,now" MAZEWALK_HAS_BINDNOW)
if(MAZEWALK_HAS_BINDNOW)
  add_link_options("LINKER:-z,relro,-z,now")
endif()
