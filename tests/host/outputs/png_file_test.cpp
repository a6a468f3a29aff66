/*
 * Writes screenshots with WriteIndexedPng and reads them back through libpng, to check that
 * indices, palette and aspect are stored as they should be. The second half is about the place
 * written to: symbolic links, existing files and their permissions, files left by killed runs, and
 * targets that are no regular files. PngFileTest makes the picture and a path of its own;
 * ScreenshotPlaceTest adds a folder, whose listing shows whether anything was left behind or lost.
 */
#include "host/outputs/png_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/folder_names.h"

namespace host {
namespace {

// The failure's message, or nothing when the file was written.
template <typename... Arguments>
std::optional<std::string> IndexedPngFailure(Arguments&&... arguments) {
  // Passes its arguments on unchanged. Success comes back as an empty optional, so tests compare
  // with std::nullopt to say that the file was written.
  const Result<void> written = WriteIndexedPng(std::forward<Arguments>(arguments)...);
  if (written) return std::nullopt;
  return written.failure().message;
}

// The defaults are values a good screenshot does not have, such as a unit of -1, so a part missing
// from the file fails the checks.
struct ReadBack {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colourType = 0;
  std::vector<png_color> palette;
  png_uint_32 pixelsPerUnitX = 0;
  png_uint_32 pixelsPerUnitY = 0;
  int unit = -1;
  std::vector<std::uint8_t> pixels;
};

// Reads with no transformation, so indices and palette arrive exactly as stored.
bool ReadPng(const std::filesystem::path& path, ReadBack& image) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point. A file that is no PNG or is cut short
  // therefore ends as false, with the reader and the file released.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  png_get_IHDR(png, info, &image.width, &image.height, &image.bitDepth, &image.colourType, nullptr,
               nullptr, nullptr);
  png_colorp entries = nullptr;
  int count = 0;
  // The entries belong to libpng and go away with the read structure, so they are copied.
  if (png_get_PLTE(png, info, &entries, &count) != 0)
    image.palette.assign(entries, entries + count);
  png_get_pHYs(png, info, &image.pixelsPerUnitX, &image.pixelsPerUnitY, &image.unit);
  // With 8-bit indices a row is one byte per pixel: 320 bytes, and 64000 for the picture.
  const png_size_t rowBytes = png_get_rowbytes(png, info);
  image.pixels.resize(rowBytes * image.height);
  std::vector<png_bytep> rows(image.height);
  // The row pointers lead into one block, which must not be resized after this.
  for (png_uint_32 row = 0; row < image.height; ++row) rows[row] = &image.pixels[row * rowBytes];
  png_read_image(png, rows.data());
  // Reads on to the end of the file, so damage behind the last row is found as well.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

class PngFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t offset = 0; offset < snapshot_.pixels.size(); ++offset) {
      // One row down the value changes by 320 * 31 + 1 = 9921, which is 193 modulo 256. Without
      // the row term it would be 192, and the pattern would repeat every four rows, hiding some
      // row mix-ups.
      snapshot_.pixels[offset] = static_cast<std::uint8_t>(offset * 31 + offset / 320);
    }
    for (std::uint32_t index = 0; index < snapshot_.colours.size(); ++index) {
      // Stays within the DAC's 0 to 63. Red rises, green falls and blue climbs once every four
      // entries, so all 256 colours differ and exchanged channels show.
      const auto intensity = static_cast<std::uint8_t>(index % 64);
      snapshot_.colours[index] = {intensity, static_cast<std::uint8_t>(63 - intensity),
                                  static_cast<std::uint8_t>(index / 4)};
    }
    std::filesystem::remove(path_);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  DisplaySnapshot snapshot_;
  // Unique per test and process: the cases run in parallel, and so may other builds.
  std::filesystem::path path_ = ::testing::TempDir() + "mazewalk-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                "-" + std::to_string(getpid()) + ".png";
};

TEST_F(PngFileTest, RoundTripKeepsIndicesPaletteAndAspect) {
  ASSERT_EQ(IndexedPngFailure(path_, snapshot_), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(path_.string() + ".tmp"));
  ReadBack image;
  ASSERT_TRUE(ReadPng(path_, image));
  EXPECT_EQ(image.width, 320u);
  EXPECT_EQ(image.height, 200u);
  EXPECT_EQ(image.bitDepth, 8);
  EXPECT_EQ(image.colourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), snapshot_.pixels.begin(),
                         snapshot_.pixels.end()));
  // Shown at its physical size the picture is 4:3 wide.
  EXPECT_EQ(image.unit, PNG_RESOLUTION_UNKNOWN);
  ASSERT_NE(image.pixelsPerUnitX, 0u);
  ASSERT_NE(image.pixelsPerUnitY, 0u);
  // The width 320 / x over the height 200 / y must be 4 / 3; multiplied out, this stays in whole
  // numbers. It makes y five sixths of x, so pixels are taller than wide.
  EXPECT_EQ(320u * image.pixelsPerUnitY * 3, 200u * image.pixelsPerUnitX * 4);
  ASSERT_EQ(image.palette.size(), 256u);
  for (std::size_t index = 0; index < 256; ++index) {
    const pc::DacColour dac = snapshot_.colours[index];
    // Rounds to the nearest value, 31 being half of 63 rounded down.
    const auto scaled = [](unsigned v) { return (v * 255 + 31) / 63; };
    EXPECT_EQ(image.palette[index].red, scaled(dac.red)) << index;
    EXPECT_EQ(image.palette[index].green, scaled(dac.green)) << index;
    EXPECT_EQ(image.palette[index].blue, scaled(dac.blue)) << index;
  }
}

TEST_F(PngFileTest, SixBitIntensitiesScaleToTheFullEightBitRange) {
  // Values worked out by hand, apart from the formula above: 31 * 255 / 63 is 125.48 and gives
  // 125, while 32 gives 129.52 and so 130. A plain shift by two bits would take 63 only to 252.
  snapshot_.colours[0] = {0, 63, 31};
  snapshot_.colours[1] = {16, 1, 32};
  ASSERT_EQ(IndexedPngFailure(path_, snapshot_), std::nullopt);
  ReadBack image;
  ASSERT_TRUE(ReadPng(path_, image));
  ASSERT_EQ(image.palette.size(), 256u);
  EXPECT_EQ(image.palette[0].red, 0);
  EXPECT_EQ(image.palette[0].green, 255);
  EXPECT_EQ(image.palette[0].blue, 125);
  EXPECT_EQ(image.palette[1].red, 65);
  EXPECT_EQ(image.palette[1].green, 4);
  EXPECT_EQ(image.palette[1].blue, 130);
}

TEST_F(PngFileTest, UnwritablePlaceGivesAMessageAndNoFile) {
  // The folder is missing, so this fails for the superuser too, whom permissions would not stop.
  const auto failure = IndexedPngFailure("/nonexistent/dir/shot.png", snapshot_);
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("/nonexistent/dir/shot.png"), std::string::npos);
}

// Each case works in a folder of its own; the user's files in it must survive a screenshot.
class ScreenshotPlaceTest : public PngFileTest {
 protected:
  // Clears a folder left by an earlier run, so that the listings compared later start from
  // nothing.
  void SetUp() override {
    PngFileTest::SetUp();
    folder_ = path_.parent_path() / (path_.stem().string() + "-folder");
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directory(folder_);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    PngFileTest::TearDown();
  }
  // A file that still holds its old text, or only part of a picture, does not pass.
  bool IsOurPng(const std::filesystem::path& file) {
    ReadBack image;
    return ReadPng(file, image) && image.width == 320 && image.pixels.size() == 64000;
  }
  // Nothing but what the case put there: no partial file is left behind.
  std::vector<std::string> FolderNames() { return testing_support::FolderNames(folder_); }

  std::filesystem::path folder_;
};

TEST_F(ScreenshotPlaceTest, ASymbolicLinkIsWrittenThroughToItsTarget) {
  std::filesystem::create_directory(folder_ / "pictures");
  std::ofstream(folder_ / "pictures" / "last.png") << "old";
  // The target is relative to the link's own folder, not to the working directory, and has to be
  // resolved that way.
  std::filesystem::create_symlink("pictures/last.png", folder_ / "shot.png");
  ASSERT_EQ(IndexedPngFailure(folder_ / "shot.png", snapshot_), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "shot.png"));
  EXPECT_TRUE(IsOurPng(folder_ / "pictures" / "last.png"));
  // The link and the folder are all there is: no partial file stays beside the link.
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"pictures", "shot.png"}));
}

TEST_F(ScreenshotPlaceTest, ADanglingLinkGetsItsTargetCreated) {
  // The target does not exist, so it cannot be looked up as a file; only the link says where to
  // write.
  std::filesystem::create_symlink("new.png", folder_ / "shot.png");
  ASSERT_EQ(IndexedPngFailure(folder_ / "shot.png", snapshot_), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "shot.png"));
  EXPECT_TRUE(IsOurPng(folder_ / "new.png"));
}

TEST_F(ScreenshotPlaceTest, TheUsersOwnFilesBesideItAreLeftAlone) {
  std::ofstream(folder_ / "shot.png.tmp") << "mine";
  std::ofstream(folder_ / "shot.png") << "old";
  // A mode unlike the usual one for new files, so it shows whether the picture took over the mode
  // of the file it replaced.
  std::filesystem::permissions(folder_ / "shot.png", std::filesystem::perms(0640));
  ASSERT_EQ(IndexedPngFailure(folder_ / "shot.png", snapshot_), std::nullopt);
  EXPECT_TRUE(IsOurPng(folder_ / "shot.png"));
  EXPECT_EQ(std::filesystem::status(folder_ / "shot.png").permissions(),
            std::filesystem::perms(0640));
  std::ifstream mine(folder_ / "shot.png.tmp");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "mine");
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"shot.png", "shot.png.tmp"}));
}

// A screenshot's file beside it, left by a run killed before it could rename or remove it, is
// removed by the next screenshot of that name; one that a writer still holds, one of another
// name and the user's own files stay.
TEST_F(ScreenshotPlaceTest, FilesBesideLeftByAKilledRunAreRemovedByTheNext) {
  // Only the first name should go. It has the picture's name and eight lower-case letters or
  // digits before ".tmp"; the others have a lock, another picture's name, no such part, or
  // capitals in it.
  for (const char* name : {".shot.png.k1ll3d00.tmp", ".shot.png.wr1t1ng0.tmp",
                           ".other.png.k1ll3d00.tmp", ".shot.png.tmp", ".shot.png.K1LL3D00.tmp"}) {
    std::ofstream(folder_ / name) << "part of a picture";
  }
  // Another writer, still at work on its file.
  const int writing = open((folder_ / ".shot.png.wr1t1ng0.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writing, 0);
  // The lock is what tells a live writer from a dead one, as the system drops it when a process
  // ends. It also counts against a second open of the file within this process.
  ASSERT_EQ(flock(writing, LOCK_EX), 0);
  ASSERT_EQ(IndexedPngFailure(folder_ / "shot.png", snapshot_), std::nullopt);
  // Only now, since closing gives up the lock.
  close(writing);
  EXPECT_EQ(FolderNames(),
            (std::vector<std::string>{".other.png.k1ll3d00.tmp", ".shot.png.K1LL3D00.tmp",
                                      ".shot.png.tmp", ".shot.png.wr1t1ng0.tmp", "shot.png"}));
}

TEST_F(ScreenshotPlaceTest, DirectoriesFifosAndDevicesAreRefusedByTheirName) {
  std::filesystem::create_directory(folder_ / "dir.png");
  // Opening a FIFO for writing waits for a reader, so the refusal has to come before any such
  // open, or the test would hang here.
  ASSERT_EQ(mkfifo((folder_ / "fifo.png").c_str(), 0644), 0);
  // Refused for what it leads to, but under the link's own name.
  std::filesystem::create_symlink("dir.png", folder_ / "link.png");
  struct Case {
    std::string name;
    std::string message;
  };
  std::vector<Case> cases = {{"dir.png", "is a directory"},
                             {"fifo.png", "is a FIFO, not a regular file"},
                             {"link.png", "is a directory"}};
  // A device node of our own (the null device's numbers), where the system lets us make one.
  if (mknod((folder_ / "device.png").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    // Making a device node usually takes privileges, so the case joins the list only when that
    // worked; the size of the list tells the last check.
    cases.push_back({"device.png", "is a device, not a regular file"});
  }
  const std::vector<std::string> before = FolderNames();
  for (const Case& c : cases) {
    const std::filesystem::path path = folder_ / c.name;
    EXPECT_EQ(IndexedPngFailure(path, snapshot_), path.string() + ": " + c.message);
  }
  // A refusal neither leaves a partial file nor removes anything.
  EXPECT_EQ(FolderNames(), before);
  // The name alone would not show a FIFO replaced by a picture, so the kinds are checked too.
  EXPECT_TRUE(std::filesystem::is_fifo(folder_ / "fifo.png"));
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "dir.png"));
  if (cases.size() == 4) {
    EXPECT_TRUE(std::filesystem::is_character_file(folder_ / "device.png"));
  }
}

TEST_F(ScreenshotPlaceTest, ALoopOfLinksIsRefused) {
  // Each link leads to the other, so following them would never arrive at a file; the message
  // gives the path as it was passed in.
  std::filesystem::create_symlink("b.png", folder_ / "a.png");
  std::filesystem::create_symlink("a.png", folder_ / "b.png");
  EXPECT_EQ(IndexedPngFailure(folder_ / "a.png", snapshot_),
            (folder_ / "a.png").string() + ": is a loop of symbolic links");
}

}  // namespace
}  // namespace host
