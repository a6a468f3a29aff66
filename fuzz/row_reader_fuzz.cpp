// The built-in row reader on any rows (the input split at its line feeds). Each read gives an
// int16 item or raises one of the reader's four errors, nothing else; "Out of DATA" comes only
// once every row is read and then on every later call; a refused item stays refused.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "runtime/row_reader.h"
#include "runtime/run_time_error.h"

namespace {

constexpr int kSyntaxError = 2;
constexpr int kOutOfData = 4;
constexpr int kOverflow = 6;
constexpr int kTypeMismatch = 13;
constexpr int kReadsAfterAnError = 3;

std::vector<std::string_view> Rows(std::string_view text) {
  std::vector<std::string_view> rows;
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    rows.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  rows.push_back(text);
  return rows;
}

// The error of the next read, 0 for an item.
int NextRead(runtime::RowReader& reader) {
  try {
    reader.ReadMapItem();
    return 0;
  } catch (const runtime::RunTimeError& error) {
    const int number = error.Number();
    FUZZ_CHECK(number == kSyntaxError || number == kOutOfData || number == kOverflow ||
                   number == kTypeMismatch,
               "error %d", number);
    return number;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> rows = Rows({reinterpret_cast<const char*>(data), size});
  runtime::RowReader reader(rows);
  // Every item but the last of a row ends at a comma, so no more items than commas and rows.
  std::size_t mostItems = rows.size();
  for (std::size_t i = 0; i < size; ++i) mostItems += data[i] == ',' ? 1 : 0;
  std::size_t items = 0;
  int error = 0;
  while ((error = NextRead(reader)) == 0) {
    ++items;
    FUZZ_CHECK(items <= mostItems, "%zu items from %zu rows", items, rows.size());
  }
  // Every row, an empty one too, holds at least one item.
  FUZZ_CHECK(error != kOutOfData || items >= rows.size(), "out of data after %zu items of %zu rows",
             items, rows.size());
  for (int again = 0; again < kReadsAfterAnError; ++again) {
    FUZZ_CHECK(NextRead(reader) == error, "error %d, then another", error);
  }
  return 0;
}
