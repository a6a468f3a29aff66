// Readable, stable names for the cases of value-parameterised tests, so that `ctest -R` and
// comparisons between runs work: letters and digits are kept, a minus sign before a digit
// reads "minus", a decimal point "p", a plus sign "plus", and every other run of characters
// becomes one underscore.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace testing_support {

inline std::string TestNameOf(std::string_view text) {
  std::string name;
  auto separate = [&name] {
    if (!name.empty() && name.back() != '_') name += '_';
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto character = static_cast<unsigned char>(text[i]);
    const bool digitFollows =
        i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) != 0;
    if (std::isalnum(character) != 0) {
      name += static_cast<char>(character);
    } else if (character == '-' && (digitFollows || (i + 1 < text.size() && text[i + 1] == '.'))) {
      name += "minus";
    } else if (character == '.' && digitFollows) {
      name += 'p';
    } else if (character == '+') {
      name += "plus";
    } else {
      separate();
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "empty" : name;
}

// A name generator for INSTANTIATE_TEST_SUITE_P from a function of the case to its text.
template <typename Describe>
auto NameEachCaseBy(Describe describe) {
  return [describe](const auto& info) { return TestNameOf(describe(info.param)); };
}

}  // namespace testing_support
