// One PNG image written to an open file with libpng: what the indexed screenshot and the
// enlarged true-colour one share.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace host {

// libpng reports through these: its own would print "libpng error: Write Error" on standard
// error beside the program's line, which says what failed. A failure jumps back to WritePng's
// frame; a warning (none is expected of what is written here) is dropped.
[[noreturn]] inline void PngFailed(png_structp png, png_const_charp /*message*/) {
  png_longjmp(png, 1);
}
inline void PngWarned(png_structp /*png*/, png_const_charp /*message*/) {}

// `describe(png, info)` sets the header chunks (IHDR and any others); the image's `height` rows
// lie `rowBytes` apart from `pixels` on, the top row first. False when libpng reports a failure.
//
// libpng reports failures by longjmp to this frame; only trivially destructible objects come to
// life between the setjmp and the libpng calls (`describe` must keep it so), so the jump skips
// no destructor.
template <typename Describe>
bool WritePng(std::FILE* file, const std::uint8_t* pixels, std::size_t rowBytes, int height,
              Describe describe) {
  std::vector<png_const_bytep> rows(static_cast<std::size_t>(height));
  for (std::size_t row = 0; row < rows.size(); ++row) rows[row] = pixels + row * rowBytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarned);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  describe(png, info);
  png_set_rows(png, info, const_cast<png_bytepp>(rows.data()));
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace host
