// Put in front of every source of the WebAssembly build: the parts of C++20 that its standard
// library (the one of emscripten 3.1.6) does not have yet, each doing what the standard says.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <typename To, typename From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From));
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if !defined(__cpp_lib_to_chars)
#include <charconv>
#include <cstdio>
#include <system_error>

namespace std {
// The C library's printf here converts exactly and rounds to nearest with ties to even, as
// to_chars does; web/number_format_sweep.cpp compares the two on the console's numbers.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
  const char* conversion = format == chars_format::scientific ? "%.*e"
                           : format == chars_format::fixed    ? "%.*f"
                                                              : "%.*g";
  const int length =
      std::snprintf(first, static_cast<size_t>(last - first), conversion, precision, value);
  if (length < 0 || length >= last - first) return {last, errc::value_too_large};
  return {first + length, errc{}};
}
}  // namespace std
#endif
