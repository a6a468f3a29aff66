#include "host/outputs/gif_capture.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

#include "host/outputs/output_file.h"
#include "host/picture/true_colour.h"

namespace host {
namespace {

constexpr int kColourBits = 8;
constexpr int kCentisecondsPerSecond = 100;
// Browsers show a frame of 0 or 1 centisecond for 10; 2 is the shortest they keep.
constexpr int kShortestDelay = 2;
constexpr std::size_t kFrameBytes = std::size_t{kCaptureWidth} * kCaptureHeight;

struct Rectangle {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The smallest rectangle holding every pixel that differs; the whole frame when none does.
Rectangle ChangedArea(const std::vector<std::uint8_t>& before,
                      const std::vector<std::uint8_t>& after) {
  int left = kCaptureWidth, right = -1, top = kCaptureHeight, bottom = -1;
  for (int row = 0; row < kCaptureHeight; ++row) {
    for (int column = 0; column < kCaptureWidth; ++column) {
      const std::size_t at = static_cast<std::size_t>(row * kCaptureWidth + column);
      if (before[at] == after[at]) continue;
      left = std::min(left, column);
      right = std::max(right, column);
      top = std::min(top, row);
      bottom = std::max(bottom, row);
    }
  }
  if (right < 0) return {0, 0, kCaptureWidth, kCaptureHeight};
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

struct GifCapture::File {
  GifFileType* gif = nullptr;
  ColorMapObject* globalColours = nullptr;
  std::array<pc::DacColour, pc::kDacEntries> global{};
  bool started = false;

  ~File() {
    if (globalColours != nullptr) GifFreeMapObject(globalColours);
  }
};

namespace {

ColorMapObject* ColourMapOf(const std::array<pc::DacColour, pc::kDacEntries>& colours) {
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), nullptr);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const TrueColour colour = ToTrueColour(colours[i]);
    map->Colors[i] = {colour.red, colour.green, colour.blue};
  }
  return map;
}

std::string LibraryReason(int error) {
  const char* reason = GifErrorString(error);
  return reason != nullptr ? reason : "the GIF library failed";
}

// Loops for ever, as an animation shown in a page is expected to.
bool PutLoopExtension(GifFileType* gif) {
  static const GifByteType kApplication[] = "NETSCAPE2.0";
  static const GifByteType kLoopForEver[] = {1, 0, 0};
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, kApplication) == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, kLoopForEver) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

GifCapture::GifCapture(int descriptor, double framesPerSecond, std::uint64_t every)
    : file_(std::make_unique<File>()),
      framesPerSecond_(framesPerSecond),
      every_(std::max<std::uint64_t>(every, 1)),
      shown_(kFrameBytes, 0),
      pending_(kFrameBytes, 0) {
  // Opened by us rather than by the GIF library, which would leave a new file readable by its
  // owner only.
  int error = 0;
  file_->gif = EGifOpenFileHandle(descriptor, &error);
  if (file_->gif == nullptr) {
    close(descriptor);
    throw std::system_error(ENOMEM, std::generic_category(), "cannot write the capture");
  }
  EGifSetGifVersion(file_->gif, true);
}

GifCapture::GifCapture(const std::filesystem::path& path, double framesPerSecond,
                       std::uint64_t every)
    : GifCapture(CreateOutputFile(path), framesPerSecond, every) {}

GifCapture::~GifCapture() {
  Close();
}

void GifCapture::PassComposed(const runtime::PassReport& /*pass*/, const pc::DisplayView& display) {
  if (composed_++ % every_ != 0 || file_->gif == nullptr) return;
  std::vector<std::uint8_t> frame(kFrameBytes);
  for (int row = 0; row < kCaptureHeight; ++row) {
    const std::size_t source = static_cast<std::size_t>(SourceRowOf(row)) * pc::kScreenWidth;
    for (int column = 0; column < kCaptureWidth; ++column) {
      frame[static_cast<std::size_t>(row * kCaptureWidth + column)] =
          display.Pixel(source + static_cast<std::size_t>(column));
    }
  }
  std::array<pc::DacColour, pc::kDacEntries> colours{};
  for (std::uint32_t i = 0; i < colours.size(); ++i) colours[i] = display.Colour(i);
  // A frame like the one before only lengthens it.
  if (!hasPending_ || frame != pending_ || colours != colours_) {
    if (hasPending_) Flush();
    pending_ = std::move(frame);
    colours_ = colours;
    pendingSince_ = framesKept_;
    hasPending_ = true;
  }
  ++framesKept_;
}

// Writes the pending frame, shown from its start until the newest kept frame's end.
void GifCapture::Flush() {
  GifFileType* gif = file_->gif;
  if (!file_->started) {
    file_->global = colours_;
    file_->globalColours = ColourMapOf(colours_);
    errno = 0;
    Check(EGifPutScreenDesc(gif, kCaptureWidth, kCaptureHeight, kColourBits, 0,
                            file_->globalColours) == GIF_OK &&
          PutLoopExtension(gif));
    file_->started = true;
  }
  const double unit = static_cast<double>(every_) * kCentisecondsPerSecond / framesPerSecond_;
  const auto at = [unit](std::uint64_t frame) {
    return static_cast<long long>(std::llround(static_cast<double>(frame) * unit));
  };
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  control.DelayTime =
      static_cast<int>(std::max<long long>(at(framesKept_) - at(pendingSince_), kShortestDelay));
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  const bool firstFrame = pendingSince_ == 0;
  const Rectangle area =
      firstFrame ? Rectangle{0, 0, kCaptureWidth, kCaptureHeight} : ChangedArea(shown_, pending_);
  ColorMapObject* local = colours_ == file_->global ? nullptr : ColourMapOf(colours_);
  errno = 0;
  Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
        EGifPutImageDesc(gif, area.left, area.top, area.width, area.height, false, local) ==
            GIF_OK);
  for (int row = area.top; row < area.top + area.height && !failed_; ++row) {
    GifPixelType* line = pending_.data() + row * kCaptureWidth + area.left;
    errno = 0;
    Check(EGifPutLine(gif, line, area.width) == GIF_OK);
  }
  if (local != nullptr) GifFreeMapObject(local);
  shown_ = pending_;
}

bool GifCapture::Close() {
  if (file_->gif == nullptr) return !failed_;
  if (!hasPending_) {
    // Nothing was composed: one black frame, so the file is still a picture.
    colours_ = {};
    hasPending_ = true;
    framesKept_ = 1;
  }
  Flush();
  int error = 0;
  errno = 0;
  if (EGifCloseFile(file_->gif, &error) != GIF_OK && !failed_) {
    failed_ = true;
    failureReason_ = errno != 0 ? std::generic_category().message(errno) : LibraryReason(error);
  }
  file_->gif = nullptr;
  return !failed_;
}

void GifCapture::Check(bool succeeded) {
  if (succeeded || failed_) return;
  failed_ = true;
  // The library writes through the C library, which leaves the system's reason in errno.
  failureReason_ =
      errno != 0 ? std::generic_category().message(errno) : LibraryReason(file_->gif->Error);
}

}  // namespace host
