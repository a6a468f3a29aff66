// What people type, read alike everywhere: the blanks around a line's fields (a key script, a
// settings file) and a file name's extension.
#pragma once

#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// Blanks, and the carriage return of a line written on another system.
inline bool IsBlank(char character) {
  return character == ' ' || character == '\t' || character == '\r';
}

// `text` without its leading and trailing blanks.
inline std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The extension of `path` (".gif"), in lower case whatever case it was written in.
inline std::string LowerCaseExtension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& character : extension) {
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  }
  return extension;
}

}  // namespace host
