/*
 * Tells, for a key's scan code, what kind of key it is and which keystrokes it gives plain, with
 * Ctrl, with Alt and, for ordinary keys, with Shift. Two constant tables are built at compile
 * time: one for ordinary keys, expanded from the compact rows of kKeys through Resolve, and one
 * for the grey keys, filled in entry by entry. They are separate because the two sets reuse the
 * same codes. LayoutOf and GreyLayoutOf look a code up; which table applies and which stroke to
 * take is left to the caller.
 */
#include "pc/private/keyboard_layout.h"

#include <array>
#include <cstddef>

namespace pc::bios {
namespace {

// A set-1 code has seven bits, since bit 7 marks a break code, so 128 entries cover them all.
constexpr std::size_t kScanCodes = 128;
constexpr std::uint8_t kGreyCharacter = 0xE0;  // marks a grey key's stroke
// For example 'c' is 0x63, and 0x63 & 0x1F gives 0x03, the character of Ctrl-C.
constexpr std::uint8_t kControlMask = 0x1F;    // Ctrl + letter gives the letter's control code

// One stroke of a key as the table below writes it: a character with the key's own scan code,
// or an extended stroke (character 0) with a scan code of its own.
struct Part {
  std::uint8_t character = 0;
  std::uint8_t extendedCode = 0;
  // Needed because zero in both other fields does not by itself mean that the key gives no stroke.
  bool present = false;
};

constexpr Part Char(char character) {
  return {static_cast<std::uint8_t>(character), 0, true};
}
constexpr Part Extended(std::uint8_t scanCode) {
  return {0, scanCode, true};
}
constexpr Part kNone{};

// The four strokes stand in the order plain, Shift, Ctrl, Alt. The digit comes last with a
// default, so rows outside the keypad can leave it out.
struct KeyRow {
  std::uint8_t scanCode;
  KeyKind kind;
  Part normal;
  Part shifted;
  Part control;
  Part alternate;
  std::uint8_t keypadDigit = kNoKeypadDigit;
};

// The letter must be lower case, or the shift to upper case goes wrong. For 'q' at 0x10 the
// strokes are 'q', 'Q', character 0x11 and, with Alt, character 0 with scan code 0x10.
constexpr KeyRow LetterKey(std::uint8_t scanCode, char lower) {
  const char upper = static_cast<char>(lower - 'a' + 'A');
  return {scanCode,
          KeyKind::Letter,
          Char(lower),
          Char(upper),
          Char(static_cast<char>(lower & kControlMask)),
          Extended(scanCode)};
}

// A function key's four strokes are all extended; F11 and F12 have codes apart from their make
// codes.
constexpr KeyRow FunctionKey(std::uint8_t scanCode, std::uint8_t normal, std::uint8_t shifted,
                             std::uint8_t control, std::uint8_t alternate) {
  return {scanCode,          KeyKind::Character, Extended(normal),
          Extended(shifted), Extended(control),  Extended(alternate)};
}

// A keypad key: its cursor function, its digit (or point) and its Ctrl stroke.
constexpr KeyRow KeypadKey(std::uint8_t scanCode, char digit, Part control) {
  // The point on the Delete key fails this test, so its row types '.' as the shifted stroke but
  // carries kNoKeypadDigit.
  const bool isDigit = digit >= '0' && digit <= '9';
  return {scanCode,
          KeyKind::Keypad,
          Extended(scanCode),
          Char(digit),
          control,
          kNone,
          isDigit ? static_cast<std::uint8_t>(digit - '0') : kNoKeypadDigit};
}

// These keys give no stroke of their own; the kind alone tells the caller what to do with them.
constexpr KeyRow ModifierKey(std::uint8_t scanCode, KeyKind kind) {
  return {scanCode, kind, kNone, kNone, kNone, kNone};
}

using enum KeyKind;

// clang-format off: one key per line, or a run of letters
constexpr KeyRow kKeys[] = {
    {0x01, Character, Char('\x1B'), Char('\x1B'), Char('\x1B'), Extended(0x01)},  // Escape
    {0x02, Character, Char('1'), Char('!'), kNone, Extended(0x78)},
    {0x03, Character, Char('2'), Char('@'), Extended(0x03), Extended(0x79)},
    {0x04, Character, Char('3'), Char('#'), kNone, Extended(0x7A)},
    {0x05, Character, Char('4'), Char('$'), kNone, Extended(0x7B)},
    {0x06, Character, Char('5'), Char('%'), kNone, Extended(0x7C)},
    {0x07, Character, Char('6'), Char('^'), Char('\x1E'), Extended(0x7D)},
    {0x08, Character, Char('7'), Char('&'), kNone, Extended(0x7E)},
    {0x09, Character, Char('8'), Char('*'), kNone, Extended(0x7F)},
    {0x0A, Character, Char('9'), Char('('), kNone, Extended(0x80)},
    {0x0B, Character, Char('0'), Char(')'), kNone, Extended(0x81)},
    {0x0C, Character, Char('-'), Char('_'), Char('\x1F'), Extended(0x82)},
    {0x0D, Character, Char('='), Char('+'), kNone, Extended(0x83)},
    {0x0E, Character, Char('\b'), Char('\b'), Char('\x7F'), Extended(0x0E)},        // Backspace
    {0x0F, Character, Char('\t'), Extended(0x0F), Extended(0x94), Extended(0xA5)},  // Tab
    LetterKey(0x10, 'q'),
    LetterKey(0x11, 'w'),
    LetterKey(0x12, 'e'),
    LetterKey(0x13, 'r'),
    LetterKey(0x14, 't'),
    LetterKey(0x15, 'y'),
    LetterKey(0x16, 'u'),
    LetterKey(0x17, 'i'),
    LetterKey(0x18, 'o'),
    LetterKey(0x19, 'p'),
    {0x1A, Character, Char('['), Char('{'), Char('\x1B'), Extended(0x1A)},
    {0x1B, Character, Char(']'), Char('}'), Char('\x1D'), Extended(0x1B)},
    {0x1C, Character, Char('\r'), Char('\r'), Char('\n'), Extended(0x1C)},  // Enter
    ModifierKey(0x1D, Control),
    LetterKey(0x1E, 'a'),
    LetterKey(0x1F, 's'),
    LetterKey(0x20, 'd'),
    LetterKey(0x21, 'f'),
    LetterKey(0x22, 'g'),
    LetterKey(0x23, 'h'),
    LetterKey(0x24, 'j'),
    LetterKey(0x25, 'k'),
    LetterKey(0x26, 'l'),
    {0x27, Character, Char(';'), Char(':'), kNone, Extended(0x27)},
    {0x28, Character, Char('\''), Char('"'), kNone, Extended(0x28)},
    {0x29, Character, Char('`'), Char('~'), kNone, Extended(0x29)},
    ModifierKey(0x2A, LeftShift),
    {0x2B, Character, Char('\\'), Char('|'), Char('\x1C'), Extended(0x2B)},
    LetterKey(0x2C, 'z'),
    LetterKey(0x2D, 'x'),
    LetterKey(0x2E, 'c'),
    LetterKey(0x2F, 'v'),
    LetterKey(0x30, 'b'),
    LetterKey(0x31, 'n'),
    LetterKey(0x32, 'm'),
    {0x33, Character, Char(','), Char('<'), kNone, Extended(0x33)},
    {0x34, Character, Char('.'), Char('>'), kNone, Extended(0x34)},
    {0x35, Character, Char('/'), Char('?'), kNone, Extended(0x35)},
    ModifierKey(0x36, RightShift),
    {0x37, Character, Char('*'), Char('*'), Extended(0x96), Extended(0x37)},  // keypad *
    ModifierKey(0x38, Alt),
    {0x39, Character, Char(' '), Char(' '), Char(' '), Char(' ')},
    ModifierKey(0x3A, CapsLock),
    FunctionKey(0x3B, 0x3B, 0x54, 0x5E, 0x68),
    FunctionKey(0x3C, 0x3C, 0x55, 0x5F, 0x69),  // F1, F2
    FunctionKey(0x3D, 0x3D, 0x56, 0x60, 0x6A),
    FunctionKey(0x3E, 0x3E, 0x57, 0x61, 0x6B),
    FunctionKey(0x3F, 0x3F, 0x58, 0x62, 0x6C),
    FunctionKey(0x40, 0x40, 0x59, 0x63, 0x6D),
    FunctionKey(0x41, 0x41, 0x5A, 0x64, 0x6E),
    FunctionKey(0x42, 0x42, 0x5B, 0x65, 0x6F),
    FunctionKey(0x43, 0x43, 0x5C, 0x66, 0x70),
    FunctionKey(0x44, 0x44, 0x5D, 0x67, 0x71),  // F9, F10
    ModifierKey(0x45, NumLock),
    ModifierKey(0x46, ScrollLock),
    KeypadKey(0x47, '7', Extended(0x77)),                                     // Home
    KeypadKey(0x48, '8', Extended(0x8D)),                                     // Up
    KeypadKey(0x49, '9', Extended(0x84)),                                     // Page Up
    {0x4A, Character, Char('-'), Char('-'), Extended(0x8E), Extended(0x4A)},  // keypad -
    KeypadKey(0x4B, '4', Extended(0x73)),                                     // Left
    KeypadKey(0x4C, '5', Extended(0x8F)),                                     // centre
    KeypadKey(0x4D, '6', Extended(0x74)),                                     // Right
    {0x4E, Character, Char('+'), Char('+'), Extended(0x90), Extended(0x4E)},  // keypad +
    KeypadKey(0x4F, '1', Extended(0x75)),                                     // End
    KeypadKey(0x50, '2', Extended(0x91)),                                     // Down
    KeypadKey(0x51, '3', Extended(0x76)),                                     // Page Down
    KeypadKey(0x52, '0', Extended(0x92)),                                     // Insert
    KeypadKey(0x53, '.', Extended(0x93)),                                     // Delete
    FunctionKey(0x57, 0x85, 0x87, 0x89, 0x8B),
    FunctionKey(0x58, 0x86, 0x88, 0x8A, 0x8C),  // F11, F12
};
// clang-format on

constexpr Stroke Resolve(std::uint8_t scanCode, Part part) {
  // This test has to come first: kNone also has extended code 0, and would otherwise pass for
  // character 0 with the key's own scan code.
  if (!part.present) return {};
  // Zero here stands for "not extended", so a row cannot ask for extended code 0. The key 0x02
  // shows both outcomes: Shift resolves to '!' with scan code 0x02, Alt to character 0 with scan
  // code 0x78.
  if (part.extendedCode != 0) return {0, part.extendedCode, true};
  return {part.character, scanCode, true};
}

constexpr std::array<KeyLayout, kScanCodes> BuildLayouts() {
  // Codes without a row, such as 0x00 or 0x54, keep this default layout.
  std::array<KeyLayout, kScanCodes> layouts{};
  for (const KeyRow& row : kKeys) {
    // Rows are placed by their scan code, so their order in kKeys does not matter, but a second
    // row for the same code would silently replace the first. A code of 128 or more would stop the
    // build, because the table is evaluated at compile time.
    layouts[row.scanCode] = {row.kind,
                             Resolve(row.scanCode, row.normal),
                             Resolve(row.scanCode, row.shifted),
                             Resolve(row.scanCode, row.control),
                             Resolve(row.scanCode, row.alternate),
                             row.keypadDigit};
  }
  return layouts;
}

constexpr std::array<KeyLayout, kScanCodes> kLayouts = BuildLayouts();

// A grey editing key gives 0xE0 with the keypad key's scan code, alone or with Shift; Ctrl and
// Alt give the enhanced keyboard's codes of their own.
constexpr GreyLayout GreyEditing(std::uint8_t scanCode, std::uint8_t control,
                                 std::uint8_t alternate) {
  // The strokes are plain, Ctrl and Alt; there is no separate Shift entry. Left, for example,
  // gives 0xE0 with 0x4B, 0xE0 with 0x73 under Ctrl, and character 0 with 0x9B under Alt.
  return {GreyKind::Editing,
          {kGreyCharacter, scanCode, true},
          {kGreyCharacter, control, true},
          {0, alternate, true}};
}

constexpr std::array<GreyLayout, kScanCodes> BuildGreyLayouts() {
  std::array<GreyLayout, kScanCodes> layouts{};
  // Here 0xE0 sits in the scan code half and the character stays a real one, the reverse of the
  // editing keys. As a keystroke word, keypad Enter is 0xE00D, while grey Left is 0x4BE0.
  layouts[0x1C] = {GreyKind::Character,
                   {'\r', kGreyCharacter, true},
                   {'\n', kGreyCharacter, true},
                   {0, 0xA6, true}};  // keypad Enter
  layouts[0x35] = {GreyKind::Character,
                   {'/', kGreyCharacter, true},
                   {0, 0x95, true},
                   {0, 0xA4, true}};  // keypad /
  // The next three entries carry no strokes, as their kind is all the caller gets. Without the
  // prefix the same codes are Ctrl, Alt and Scroll Lock in kKeys.
  layouts[0x1D] = {GreyKind::RightControl, {}, {}, {}};
  layouts[0x38] = {GreyKind::RightAlt, {}, {}, {}};
  layouts[0x46] = {GreyKind::Break, {}, {}, {}};
  layouts[0x47] = GreyEditing(0x47, 0x77, 0x97);  // Home
  layouts[0x48] = GreyEditing(0x48, 0x8D, 0x98);  // Up
  layouts[0x49] = GreyEditing(0x49, 0x84, 0x99);  // Page Up
  layouts[0x4B] = GreyEditing(0x4B, 0x73, 0x9B);  // Left
  layouts[0x4D] = GreyEditing(0x4D, 0x74, 0x9D);  // Right
  layouts[0x4F] = GreyEditing(0x4F, 0x75, 0x9F);  // End
  layouts[0x50] = GreyEditing(0x50, 0x91, 0xA0);  // Down
  layouts[0x51] = GreyEditing(0x51, 0x76, 0xA1);  // Page Down
  layouts[0x52] = GreyEditing(0x52, 0x92, 0xA2);  // Insert
  layouts[0x53] = GreyEditing(0x53, 0x93, 0xA3);  // Delete
  return layouts;
}

constexpr std::array<GreyLayout, kScanCodes> kGreyLayouts = BuildGreyLayouts();

}  // namespace

// The remainder drops bit 7, so a break code finds the same entry as its make code: 0x9E gives
// 0x1E, the 'a' key. It also keeps every index inside the table. The reference stays valid for the
// whole run.
const KeyLayout& LayoutOf(std::uint8_t scanCode) {
  return kLayouts[scanCode % kScanCodes];
}

// Takes the byte that follows the 0xE0 prefix, not the prefix itself. A code with no grey entry
// returns a default layout.
const GreyLayout& GreyLayoutOf(std::uint8_t scanCode) {
  return kGreyLayouts[scanCode % kScanCodes];
}

}  // namespace pc::bios
