#include "host/png_file.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>

#include "host/replaced_file.h"
#include "host/true_colour.h"

namespace host {
namespace {

// The 320 x 200 screen fills a 4:3 picture, so one pixel is 5 units wide and 6 units tall.
// pHYs counts pixels per unit: 6 across and 5 down give 320/6 : 200/5 = 4 : 3.
constexpr png_uint_32 kPixelsPerUnitAcross = 6;
constexpr png_uint_32 kPixelsPerUnitDown = 5;
constexpr int kBitsPerIndex = 8;

struct PngPalette {
  std::array<png_color, pc::kDacEntries> entries{};
};

PngPalette ToPngPalette(const DisplaySnapshot& snapshot) {
  PngPalette palette;
  for (std::size_t index = 0; index < palette.entries.size(); ++index) {
    const TrueColour colour = ToTrueColour(snapshot.colours[index]);
    palette.entries[index] = png_color{colour.red, colour.green, colour.blue};
  }
  return palette;
}

// libpng reports failures by longjmp to this frame; only trivially destructible objects live
// between the setjmp and the libpng calls, so the jump skips no destructor.
bool WritePngStream(std::FILE* file, const DisplaySnapshot& snapshot, const PngPalette& palette,
                    std::array<png_const_bytep, pc::kScreenHeight>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, pc::kScreenWidth, pc::kScreenHeight, kBitsPerIndex,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.entries.data(), static_cast<int>(palette.entries.size()));
  png_set_pHYs(png, info, kPixelsPerUnitAcross, kPixelsPerUnitDown, PNG_RESOLUTION_UNKNOWN);
  for (int row = 0; row < pc::kScreenHeight; ++row) {
    rows[static_cast<std::size_t>(row)] = snapshot.pixels.data() + row * pc::kScreenWidth;
  }
  png_set_rows(png, info, const_cast<png_bytepp>(rows.data()));
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::optional<std::string> WriteIndexedPng(const std::filesystem::path& path,
                                           const DisplaySnapshot& snapshot) {
  const PngPalette palette = ToPngPalette(snapshot);
  std::array<png_const_bytep, pc::kScreenHeight> rows{};
  return ReplaceFile(
      path, [&](std::FILE* file) { return WritePngStream(file, snapshot, palette, rows); });
}

}  // namespace host
