// The reader of the program's built-in text rows: one numeric item per call, rows read in
// order, with the usual number notation and the four errors of a malformed store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace runtime {

class RowReader {
 public:
  // The item store: the rows in program order. The reader keeps a view of them.
  explicit RowReader(std::span<const std::string_view> rows = {}) : rows_(rows) {}

  // The next item as an int16. "Out of DATA" past the last item (and on every later call),
  // "Syntax error" when an item is followed by anything but a comma or its row's end,
  // "Overflow" outside the int16 range, "Type mismatch" for a suffix that does not fit.
  std::int16_t ReadMapItem();

 private:
  std::span<const std::string_view> rows_;
  bool positioned_ = false;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
};

}  // namespace runtime
