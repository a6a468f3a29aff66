// A build tool: writes the pixels of a PNG as the C++ source of the window's icon
// (host/window/private/window_icon.h), so that the window shows the installed icon's own picture
// without reading a file at run time.
//   png_to_source IMAGE.png OUTPUT.cpp
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: png_to_source IMAGE.png OUTPUT.cpp\n";
    return 2;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
    std::cerr << argv[1] << ": " << image.message << "\n";
    return 1;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    std::cerr << argv[1] << ": " << image.message << "\n";
    return 1;
  }
  std::ofstream source(argv[2]);
  source << "// Made by png_to_source from " << argv[1] << "; not to be edited.\n"
         << "#include \"host/window/private/window_icon.h\"\n\nnamespace host {\nnamespace {\n\n"
         << "constexpr std::uint8_t kPixels[] = {";
  for (std::size_t at = 0; at < pixels.size(); ++at) {
    source << (at % 16 == 0 ? "\n   " : "") << ' ' << static_cast<unsigned>(pixels[at]) << ',';
  }
  source << "\n};\n\n}  // namespace\n\nIconPicture WindowIcon() {\n  return {" << image.width
         << ", " << image.height << ", kPixels};\n}\n\n}  // namespace host\n";
  source.close();
  if (!source) {
    std::cerr << argv[2] << ": cannot write\n";
    return 1;
  }
  return 0;
}
