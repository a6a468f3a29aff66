// The window's icon: the picture of the installed icon (data/icons/mazewalk-256.png), its pixels
// built into the program from that file (host/outputs/png_to_source.cpp writes them at build time).
#pragma once

#include <cstdint>

namespace host {

struct IconPicture {
  int width = 0;
  int height = 0;
  const std::uint8_t* rgb = nullptr;  // rows top first, three bytes a pixel
};

IconPicture WindowIcon();

}  // namespace host
