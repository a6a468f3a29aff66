/*
 * Feeds rows of text to RowReader and checks the numbers it yields together with the error that
 * stops it. Most tests pass tables to ExpectReading, which gives each row a reader of its own,
 * lets ReadUntilError drain it, and compares the items and the ending error. Reading has no other
 * end than an error, so a well-formed row is one that ends in error 4. The last tests drive a
 * reader directly, to cover several rows, no rows and the built-in map.
 */
#include "runtime/row_reader.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>
#include <vector>

#include "runtime/run_time_error.h"
#include "world/world_map.h"

namespace {

// These are compared with RunTimeError::Number(), so renumbering the runtime's errors breaks the
// tests below.
constexpr int kSyntaxError = 2;
constexpr int kOutOfData = 4;
constexpr int kOverflow = 6;
constexpr int kTypeMismatch = 13;

struct Reading {
  std::vector<int> items;
  int endingError = 0;  // the error that stopped the reading
};

// Reads items until the first error, which is normally "Out of DATA".
Reading ReadUntilError(runtime::RowReader& reader) {
  Reading reading;
  try {
    // The loop has no exit of its own: it relies on ReadMapItem raising an error once the rows are
    // used up.
    for (;;) reading.items.push_back(reader.ReadMapItem());
  } catch (const runtime::RunTimeError& error) {
    reading.endingError = error.Number();
  }
  return reading;
}

// For a failing row, items holds what was read before the error: "1, 2, 3;" yields 1 and 2, then a
// syntax error.
struct ItemCase {
  std::string_view row;
  std::vector<int> items;
  int endingError = kOutOfData;
};

void ExpectReading(std::initializer_list<ItemCase> cases) {
  for (const ItemCase& c : cases) {
    const std::string_view rows[] = {c.row};
    runtime::RowReader reader(rows);
    const Reading reading = ReadUntilError(reader);
    EXPECT_EQ(reading.items, c.items) << '"' << c.row << '"';
    EXPECT_EQ(reading.endingError, c.endingError) << '"' << c.row << '"';
  }
}

TEST(RowReaderTest, ReadsDecimalItemsWithBlanksAroundAndInside) {
  ExpectReading({
      {" 7 , 8, 7", {7, 8, 7}},
      {" 0 ,3", {0, 3}},
      {"10", {10}},
      {"1 0", {10}},
      {"\t\n 9 \t", {9}},
      {"4\r,5", {4, 5}},
      {"- 7", {-7}},
      {"+5", {5}},
      {"-7", {-7}},
      {"007", {7}},
      {"-32768, 32767", {-32768, 32767}},
  });
}

// The two long fractions would go wrong if rounded twice: cut to 2.5 or 3.5 first, they would
// become ties and give 2 and 4 instead of 3 and 3.
TEST(RowReaderTest, RoundsFractionsAndExponentsOnceTiesToEven) {
  ExpectReading({
      {"2.5", {2}},
      {"3.5", {4}},
      {"-2.5", {-2}},
      {"0.5, .5, 1.5, 7.", {0, 0, 2, 7}},
      {"2.5000000000000000000000000000001", {3}},
      {"3.4999999999999999999999999999999", {3}},
      {"32767.49", {32767}},
      {"-32768.5", {-32768}},
      {"1E3, 1e3, 1D3, 1d+3", {1000, 1000, 1000, 1000}},
      {"1.5E+1, 25E-1, 35D-1, 12345E-4", {15, 2, 4, 1}},
      {"327.67E2, 0.0003E4", {32767, 3}},
      {"1 E 2", {100}},
      {"1E-99999, 0E99999", {0, 0}},
  });
}

// A suffix does not change the rounding: 2.5! gives 2 and 3.5# gives 4. A bare & means octal, so
// &17 is 15.
TEST(RowReaderTest, AcceptsTypeSuffixesAndPrefixedRadixForms) {
  ExpectReading({
      {"7%, 7&, 2.5!, 3.5#", {7, 7, 2, 4}},
      {"-32768%, 1E2%, 40000E-1&", {-32768, 100, 4000}},
      {"&H1F, &h7fff, &O17, &17, &o777", {31, 32767, 15, 15, 511}},
      // A pattern of 16 bits is an int16, so the top bit is the sign.
      {"&HFFFF, &H8000, &177777, &HFFFF%", {-1, -32768, -1, -1}},
      {"&HFFFFFFFF", {-1}},
  });
}

// Every part of a number is optional, so an item without digits (an empty row, or nothing
// between two commas) reads as 0 rather than failing.
TEST(RowReaderTest, AnItemWithoutDigitsReadsAsZero) {
  ExpectReading({
      {"", {0}},
      {" ", {0}},
      {",", {0, 0}},
      {"7,", {7, 0}},
  });
}

// The suffix decides the error for a value out of range: 40000 overflows, but 40000% is a type
// mismatch, as is a fraction before % or &.
TEST(RowReaderTest, ReportsTheErrorOfAMalformedItem) {
  ExpectReading({
      {"7 x", {}, kSyntaxError},
      {"1, 2, 3;", {1, 2}, kSyntaxError},
      {"1.2.3", {}, kSyntaxError},
      {"1E2E3", {}, kSyntaxError},
      {"7%%", {}, kSyntaxError},
      {"&O8", {}, kSyntaxError},
      {"40000 x", {}, kSyntaxError},  // the item's end is checked before its value
      {"40000", {}, kOverflow},
      {"-32769", {}, kOverflow},
      {"32767.5", {}, kOverflow},
      {"1E5", {}, kOverflow},
      {"1E99999", {}, kOverflow},
      {"99999999999999999999999999999", {}, kOverflow},
      {"&H10000", {}, kOverflow},
      {"&HFFFF&", {}, kOverflow},  // as an int32 the pattern is 65535
      {"&H123456789", {}, kOverflow},
      {"2.5%", {}, kTypeMismatch},
      {"40000%", {}, kTypeMismatch},
      {"1.5&", {}, kTypeMismatch},
      {"1E-1&", {}, kTypeMismatch},
      {"&H10000%", {}, kTypeMismatch},
  });
}

// The empty middle row supplies the 0 between 2 and 3. The second reading shows that the end is
// lasting: the reader does not start over.
TEST(RowReaderTest, ContinuesWithTheNextRowAndFailsForGoodAtTheEnd) {
  const std::string_view rows[] = {"1, 2", "", "3 ,4"};
  runtime::RowReader reader(rows);
  const Reading reading = ReadUntilError(reader);
  EXPECT_EQ(reading.items, (std::vector<int>{1, 2, 0, 3, 4}));
  EXPECT_EQ(reading.endingError, kOutOfData);
  EXPECT_EQ(ReadUntilError(reader).endingError, kOutOfData);
}

// No rows at all differs from one empty row, which would still give a 0.
TEST(RowReaderTest, AnEmptyStoreIsOutOfDataAtOnce) {
  runtime::RowReader reader;
  EXPECT_EQ(ReadUntilError(reader).endingError, kOutOfData);
}

// Ending in error 4 also shows that each built-in item is well formed and in range, since a bad
// one would have stopped the reading with another number.
TEST(RowReaderTest, TheBuiltInRowsHoldExactlyOneHundredItems) {
  runtime::RowReader reader(world::MapRows());
  const Reading reading = ReadUntilError(reader);
  ASSERT_EQ(reading.items.size(), 100u);
  EXPECT_EQ(reading.endingError, kOutOfData);
  EXPECT_EQ(ReadUntilError(reader).endingError, kOutOfData);
}

}  // namespace
