// Measures how a window shows the screen's pixels: from a photograph of the window and the
// exact 320 x 200 picture it showed (both binary PPM), and where in the photograph the picture
// lies, it finds for every screen row the device rows that show that row alone, and the
// device rows that show neither row purely (blends), and the same for columns. Prints
//   rows: 4x160 3x40 blended 192 most-blended-per-edge 1
//   columns: 4x320 blended 0 most-blended-per-edge 0
// ("4x160": 160 screen rows are 4 device rows tall). Exit status 1 when a device row or column
// matches no screen row or column and is no blend of two neighbours either.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> bytes;
  const unsigned char* At(int x, int y) const {
    return &bytes[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)) *
                  3];
  }
};

std::optional<Image> ReadPpm(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  Image image;
  int maximum = 0;
  if (!(file >> magic >> image.width >> image.height >> maximum) || magic != "P6" ||
      maximum != 255) {
    return std::nullopt;
  }
  file.get();
  image.bytes.resize(static_cast<std::size_t>(image.width) *
                     static_cast<std::size_t>(image.height) * 3);
  if (!file.read(reinterpret_cast<char*>(image.bytes.data()),
                 static_cast<std::streamsize>(image.bytes.size()))) {
    return std::nullopt;
  }
  return image;
}

// A renderer's filtering may round a colour by one.
bool Same(const unsigned char* a, const unsigned char* b) {
  for (int channel = 0; channel < 3; ++channel) {
    if (std::abs(a[channel] - b[channel]) > 1) return false;
  }
  return true;
}

bool Between(const unsigned char* value, const unsigned char* a, const unsigned char* b) {
  for (int channel = 0; channel < 3; ++channel) {
    if (value[channel] + 1 < std::min(a[channel], b[channel]) ||
        value[channel] > std::max(a[channel], b[channel]) + 1) {
      return false;
    }
  }
  return true;
}

// One axis at a time: "along" runs over device lines (rows or columns) of the picture, "across"
// over the screen's pixels within one line. Pixel(line, across, index) reads the photograph.
struct Axis {
  int screenLines;   // 200 rows, or 320 columns
  int screenAcross;  // 320, or 200
  int deviceLines;   // the picture's height, or width
  int deviceAcross;  // the picture's width, or height
};

struct Report {
  std::map<int, int> heights;  // pure device lines per screen line -> how many screen lines
  int blended = 0;
  int mostBlendedPerEdge = 0;
  int unexplained = 0;
};

template <typename Photo, typename Screen>
Report Measure(const Axis& axis, Photo photo, Screen screen) {
  // The device pixels across that lie within screen pixel `a`'s nominal span.
  const auto spanOf = [&](int a) {
    const int first = a * axis.deviceAcross / axis.screenAcross;
    const int last = std::max(first, ((a + 1) * axis.deviceAcross - 1) / axis.screenAcross);
    return std::pair{first, last};
  };
  const auto shows = [&](int line, int screenLine) {
    for (int a = 0; a < axis.screenAcross; ++a) {
      const auto [first, last] = spanOf(a);
      bool found = false;
      for (int d = first; d <= last && !found; ++d)
        found = Same(photo(line, d), screen(screenLine, a));
      if (!found) return false;
    }
    return true;
  };
  const auto blends = [&](int line, int upper) {
    for (int a = 0; a < axis.screenAcross; ++a) {
      const auto [first, last] = spanOf(a);
      bool found = false;
      for (int d = first; d <= last && !found; ++d)
        found = Between(photo(line, d), screen(upper, a), screen(upper + 1, a));
      if (!found) return false;
    }
    return true;
  };
  std::vector<int> pure(static_cast<std::size_t>(axis.screenLines));
  std::vector<int> blendedAfter(static_cast<std::size_t>(axis.screenLines));
  Report report;
  for (int line = 0; line < axis.deviceLines; ++line) {
    const int expected = (2 * line + 1) * axis.screenLines / (2 * axis.deviceLines);
    std::optional<int> match;
    for (int offset : {0, -1, 1, -2, 2}) {
      const int candidate = expected + offset;
      if (candidate < 0 || candidate >= axis.screenLines) continue;
      if (shows(line, candidate)) {
        match = candidate;
        break;
      }
    }
    if (match) {
      ++pure[static_cast<std::size_t>(*match)];
      continue;
    }
    ++report.blended;
    const int upper = std::clamp(
        expected - ((2 * line + 1) * axis.screenLines % (2 * axis.deviceLines) < axis.deviceLines),
        0, axis.screenLines - 2);
    if (blends(line, upper)) {
      ++blendedAfter[static_cast<std::size_t>(upper)];
    } else if (upper + 1 < axis.screenLines - 1 && blends(line, upper + 1)) {
      ++blendedAfter[static_cast<std::size_t>(upper + 1)];
    } else if (upper > 0 && blends(line, upper - 1)) {
      ++blendedAfter[static_cast<std::size_t>(upper - 1)];
    } else {
      ++report.unexplained;
    }
  }
  for (const int count : pure) ++report.heights[count];
  report.mostBlendedPerEdge = *std::max_element(blendedAfter.begin(), blendedAfter.end());
  return report;
}

void Print(const char* name, const Report& report) {
  std::cout << name << ":";
  for (auto it = report.heights.rbegin(); it != report.heights.rend(); ++it)
    std::cout << ' ' << it->first << 'x' << it->second;
  std::cout << " blended " << report.blended << " most-blended-per-edge "
            << report.mostBlendedPerEdge;
  if (report.unexplained != 0) std::cout << " unexplained " << report.unexplained;
  std::cout << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: " << argv[0] << " PHOTO.ppm SCREEN.ppm LEFT TOP WIDTH HEIGHT\n";
    return 2;
  }
  const auto photo = ReadPpm(argv[1]);
  const auto screen = ReadPpm(argv[2]);
  if (!photo || !screen) {
    std::cerr << "cannot read the images\n";
    return 2;
  }
  const int left = std::atoi(argv[3]);
  const int top = std::atoi(argv[4]);
  const int width = std::atoi(argv[5]);
  const int height = std::atoi(argv[6]);
  if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > photo->width ||
      top + height > photo->height) {
    std::cerr << "the picture does not lie within the photograph\n";
    return 2;
  }
  const Report rows = Measure(
      {screen->height, screen->width, height, width},
      [&](int line, int d) { return photo->At(left + d, top + line); },
      [&](int line, int a) { return screen->At(a, line); });
  const Report columns = Measure(
      {screen->width, screen->height, width, height},
      [&](int line, int d) { return photo->At(left + line, top + d); },
      [&](int line, int a) { return screen->At(line, a); });
  Print("rows", rows);
  Print("columns", columns);
  return rows.unexplained + columns.unexplained == 0 ? 0 : 1;
}
