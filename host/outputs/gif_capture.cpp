#include "host/outputs/gif_capture.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

#include "host/picture/true_colour.h"

namespace host {
namespace {

constexpr int kColourBits = 8;
constexpr int kCentisecondsPerSecond = 100;
// Browsers show a frame of 0 or 1 centisecond for 10; 2 is the shortest they keep.
constexpr int kShortestDelay = 2;

struct Rectangle {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

std::size_t FrameBytes(CaptureSize size) {
  return static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
}

// The smallest rectangle holding every pixel that differs; the whole frame when none does.
Rectangle ChangedArea(CaptureSize size, const std::vector<std::uint8_t>& before,
                      const std::vector<std::uint8_t>& after) {
  int left = size.width, right = -1, top = size.height, bottom = -1;
  for (int row = 0; row < size.height; ++row) {
    for (int column = 0; column < size.width; ++column) {
      const std::size_t at = static_cast<std::size_t>(row * size.width + column);
      if (before[at] == after[at]) continue;
      left = std::min(left, column);
      right = std::max(right, column);
      top = std::min(top, row);
      bottom = std::max(bottom, row);
    }
  }
  if (right < 0) return {0, 0, size.width, size.height};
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

GifCapture::GifCapture(const CaptureOptions& options)
    : file_(std::make_unique<File>()),
      scale_(options.scale),
      size_(CaptureSizeAt(options.scale)),
      framesPerSecond_(options.framesPerSecond),
      every_(std::max<std::uint64_t>(options.every, 1)),
      shown_(FrameBytes(size_), 0),
      pending_(FrameBytes(size_), 0) {
  const std::filesystem::path& path = options.path;
  // Opened here rather than by the GIF library, which would leave the file readable by its
  // owner only.
  constexpr mode_t kReadableByAll = 0666;  // less the user's umask
  const int descriptor =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kReadableByAll);
  if (descriptor < 0) {
    throw std::system_error(errno, std::generic_category(), path.string() + ": cannot create");
  }
  int error = 0;
  file_->gif = EGifOpenFileHandle(descriptor, &error);
  if (file_->gif == nullptr) {
    close(descriptor);
    throw std::system_error(ENOMEM, std::generic_category(), path.string() + ": cannot create");
  }
  EGifSetGifVersion(file_->gif, true);
}

GifCapture::~GifCapture() {
  Close();
}

void GifCapture::PassComposed(const runtime::PassReport& /*pass*/, const pc::DisplayView& display) {
  if (composed_++ % every_ != 0 || file_->gif == nullptr) return;
  std::array<std::uint8_t, pc::kDisplayBytes> screen{};
  display.CopyPixels(screen);
  std::vector<std::uint8_t> frame(FrameBytes(size_));
  EnlargeIndices(screen, scale_, frame);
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
    failed_ |= EGifPutScreenDesc(gif, size_.width, size_.height, kColourBits, 0,
                                 file_->globalColours) != GIF_OK ||
               !PutLoopExtension(gif);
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
  const Rectangle area = firstFrame ? Rectangle{0, 0, size_.width, size_.height}
                                    : ChangedArea(size_, shown_, pending_);
  ColorMapObject* local = colours_ == file_->global ? nullptr : ColourMapOf(colours_);
  failed_ |=
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK ||
      EGifPutImageDesc(gif, area.left, area.top, area.width, area.height, false, local) != GIF_OK;
  for (int row = area.top; row < area.top + area.height && !failed_; ++row) {
    GifPixelType* line = pending_.data() + row * size_.width + area.left;
    failed_ |= EGifPutLine(gif, line, area.width) != GIF_OK;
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
  if (EGifCloseFile(file_->gif, &error) != GIF_OK) failed_ = true;
  file_->gif = nullptr;
  return !failed_;
}

}  // namespace host
