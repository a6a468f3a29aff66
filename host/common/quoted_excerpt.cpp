/*
 * Quotes input for messages, escaping it byte by byte.
 */
#include "host/common/quoted_excerpt.h"

namespace host {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kLastPrintable = 0x7E;

void AppendEscaped(std::string& out, unsigned char byte) {
  switch (byte) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\0':
      out += "\\0";
      return;
    default:
      break;
  }
  if (byte >= kFirstPrintable && byte <= kLastPrintable) {
    out += static_cast<char>(byte);
    return;
  }
  // Both digits are written, high half first: byte 0x1B becomes \x1b.
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0xF];
}

}  // namespace

std::string QuotedExcerpt(std::string_view text) {
  std::string out = "\"";
  // The limit counts input bytes, before escaping: 40 bytes shown as \xHH take 160 characters
  // between the quotes.
  for (const char c : text.substr(0, kLongestExcerpt)) {
    // Without the cast, a byte from 0x80 up could be negative as a char.
    AppendEscaped(out, static_cast<unsigned char>(c));
  }
  out += '"';
  if (text.size() > kLongestExcerpt) out += "...";
  return out;
}

}  // namespace host
