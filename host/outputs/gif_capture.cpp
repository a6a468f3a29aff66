#include "host/outputs/private/gif_capture.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "base/ordered_work.h"
#include "host/common/exit_status.h"
#include "host/common/processors.h"
#include "host/outputs/output_file.h"
#include "host/picture/true_colour.h"
#include "runtime/session.h"

namespace host {
namespace {

constexpr int kColourBits = 8;
constexpr int kCentisecondsPerSecond = 100;
// Browsers show a frame of 0 or 1 centisecond for 10; 2 is the shortest they keep.
constexpr int kShortestDelay = 2;
// A frame's graphic control holds its delay in 16 bits.
constexpr std::int64_t kLongestDelay = 65535;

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
// Rows are compared whole first; within the changed rows, a row's columns are read only from
// either side up to the sides found so far.
Rectangle ChangedArea(CaptureSize size, const std::vector<std::uint8_t>& before,
                      const std::vector<std::uint8_t>& after) {
  const auto width = static_cast<std::size_t>(size.width);
  const auto rowDiffers = [&](int row) {
    const std::size_t at = static_cast<std::size_t>(row) * width;
    return std::memcmp(before.data() + at, after.data() + at, width) != 0;
  };
  int top = 0;
  while (top < size.height && !rowDiffers(top)) ++top;
  if (top == size.height) return {0, 0, size.width, size.height};
  int bottom = size.height - 1;
  while (!rowDiffers(bottom)) --bottom;
  int left = size.width;
  int right = -1;
  for (int row = top; row <= bottom; ++row) {
    const std::uint8_t* was = before.data() + static_cast<std::size_t>(row) * width;
    const std::uint8_t* is = after.data() + static_cast<std::size_t>(row) * width;
    for (int column = 0; column < left; ++column) {
      if (was[column] != is[column]) {
        left = column;
        break;
      }
    }
    for (int column = size.width - 1; column > right; --column) {
      if (was[column] != is[column]) {
        right = column;
        break;
      }
    }
  }
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

namespace {

using Colours = std::array<pc::DacColour, pc::kDacEntries>;

// None where the GIF library has no memory for the map.
ColorMapObject* ColourMapOf(const Colours& colours) {
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), nullptr);
  if (map == nullptr) return nullptr;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const TrueColour colour = ToTrueColour(colours[i]);
    map->Colors[i] = {colour.red, colour.green, colour.blue};
  }
  return map;
}

// Loops for ever, as an animation shown in a page is expected to.
bool PutLoopExtension(GifFileType* gif, bool& /*outOfMemory: the library's own*/) {
  static const GifByteType kApplication[] = "NETSCAPE2.0";
  static const GifByteType kLoopForEver[] = {1, 0, 0};
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, kApplication) == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, kLoopForEver) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
}

// One image of `pixels` (rows `width` wide): the area drawn and how long it is shown.
bool PutImage(GifFileType* gif, int delay, const Rectangle& area, const ColorMapObject* local,
              std::vector<std::uint8_t>& pixels, int width) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  control.DelayTime = delay;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  bool ok =
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
      EGifPutImageDesc(gif, area.left, area.top, area.width, area.height, false, local) == GIF_OK;
  for (int row = area.top; row < area.top + area.height && ok; ++row) {
    GifPixelType* line = pixels.data() + static_cast<std::ptrdiff_t>(row) * width + area.left;
    ok = EGifPutLine(gif, line, area.width) == GIF_OK;
  }
  return ok;
}

// What the GIF library writes, in memory; no exception goes through the library, which only
// sees a write that wrote nothing.
struct InMemory {
  std::vector<std::uint8_t> bytes;
  bool outOfMemory = false;
};

int AppendBytes(GifFileType* gif, const GifByteType* bytes, int length) {
  auto& out = *static_cast<InMemory*>(gif->UserData);
  try {
    out.bytes.insert(out.bytes.end(), bytes, bytes + length);
  } catch (const std::bad_alloc&) {
    out.outOfMemory = true;
    return 0;
  }
  return length;
}

// What the start of the file, or one frame, is: the GIF library writes the header and the
// screen descriptor (with the global colours) first, kept for the start of the file only, then
// what `put` adds (`put(gif, outOfMemory)`, false where it failed), and the trailer, left out.
// An image's compression starts afresh at its image descriptor, so its bytes are the same
// whatever image came before it in the file.
enum class Opening { Left, Kept };

struct Encoded {
  std::optional<std::vector<std::uint8_t>> bytes;  // none when the library failed
  bool outOfMemory = false;                        // where that was for memory
};

template <typename Put>
Encoded MakeInMemory(CaptureSize size, const Colours& global, Opening opening, Put&& put) {
  InMemory made;
  std::vector<std::uint8_t>& out = made.bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&made, AppendBytes, &error);
  if (gif == nullptr) return {std::nullopt, error == E_GIF_ERR_NOT_ENOUGH_MEM};
  EGifSetGifVersion(gif, true);
  bool ok = false;
  std::size_t start = 0;
  try {  // the standard library's allocations, where memory runs out
    if (ColorMapObject* globalMap = ColourMapOf(global); globalMap != nullptr) {
      ok = EGifPutScreenDesc(gif, size.width, size.height, kColourBits, 0, globalMap) == GIF_OK;
      GifFreeMapObject(globalMap);
      start = opening == Opening::Kept ? 0 : out.size();
      ok = ok && put(gif, made.outOfMemory);
    } else {
      made.outOfMemory = true;
    }
  } catch (const std::bad_alloc&) {
    made.outOfMemory = true;
  }
  made.outOfMemory = made.outOfMemory || gif->Error == E_GIF_ERR_NOT_ENOUGH_MEM;
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  if (made.outOfMemory || (!ok && error == E_GIF_ERR_NOT_ENOUGH_MEM)) return {std::nullopt, true};
  constexpr std::size_t kTrailer = 1;  // ';'
  if (!ok || out.size() < start + kTrailer) return {};
  out.resize(out.size() - kTrailer);
  out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(start));
  return {std::move(out), false};
}

}  // namespace

// One frame to encode: everything its bytes depend on, and then the bytes.
struct GifCapture::Frame {
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> before;  // the picture the frame is drawn over
  CaptureSize size;
  Colours colours{};
  Colours global{};
  std::int64_t delay = 0;  // centiseconds
  bool first = false;
  std::optional<std::vector<std::uint8_t>> bytes;
  bool outOfMemory = false;  // why there are no bytes
};

// Never throws: it runs on the encoders' threads.
void GifCapture::Encode(Frame& frame) {
  try {
    Make(frame);
  } catch (const std::bad_alloc&) {
    frame.bytes.reset();
    frame.outOfMemory = true;
  }
}

void GifCapture::Make(Frame& frame) {
  const auto put = [&frame](GifFileType* gif, bool& outOfMemory) {
    const Rectangle area = frame.first ? Rectangle{0, 0, frame.size.width, frame.size.height}
                                       : ChangedArea(frame.size, frame.before, frame.pixels);
    ColorMapObject* local = nullptr;
    if (frame.colours != frame.global && (local = ColourMapOf(frame.colours)) == nullptr) {
      outOfMemory = true;
      return false;
    }
    // A time longer than one delay holds is split as evenly as whole centiseconds allow over
    // the frame and repeats of it, each of which draws the corner pixel again as it is.
    const std::int64_t images = (frame.delay + kLongestDelay - 1) / kLongestDelay;
    bool ok = true;
    for (std::int64_t image = 0; image < images && ok; ++image) {
      const auto delay = static_cast<int>(frame.delay / images + (image < frame.delay % images));
      ok = PutImage(gif, delay, image == 0 ? area : Rectangle{0, 0, 1, 1}, local, frame.pixels,
                    frame.size.width);
    }
    if (local != nullptr) GifFreeMapObject(local);
    return ok;
  };
  Encoded encoded = MakeInMemory(frame.size, frame.global, Opening::Left, put);
  frame.bytes = std::move(encoded.bytes);
  frame.outOfMemory = encoded.outOfMemory;
}

struct GifCapture::File {
  explicit File(unsigned encoders) : frames(encoders, &GifCapture::Encode) {}
  int descriptor = -1;
  Colours global{};
  bool started = false;
  base::OrderedWork<Frame> frames;
};

GifCapture::GifCapture(int descriptor, const CaptureOptions& options, unsigned encoders)
    : file_(std::make_unique<File>(encoders)),
      path_(options.path.string()),
      scale_(options.scale),
      size_(CaptureSizeAt(options.scale)),
      framesPerSecond_(options.framesPerSecond),
      every_(std::max<std::uint64_t>(options.every, 1)),
      shown_(FrameBytes(size_), 0),
      pending_(FrameBytes(size_), 0) {
  file_->descriptor = descriptor;
}

Result<std::unique_ptr<GifCapture>> GifCapture::Create(const CaptureOptions& options) {
  return std::make_unique<GifCapture>(-1, options);
}

Result<void> GifCapture::Start(int descriptor) {
  file_->descriptor = descriptor;
  return {};
}

GifCapture::~GifCapture() {
  Close();
}

unsigned GifCapture::DefaultEncoders() {
  return DefaultWorkers(kMostEncoders);
}

// Short of memory the capture keeps no more frames and ends the run, as memory running out
// elsewhere on the program's thread does; the frames it has are written and the file ended.
void GifCapture::PassComposed(const runtime::PassReport& /*pass*/, const pc::DisplayView& display) {
  // After a failed write nothing more goes into the file: the frames are not worked out.
  if (composed_++ % every_ != 0 || file_->descriptor < 0 || failed_ || shortOfMemory_) return;
  bool outOfMemory = false;
  try {
    outOfMemory = !Keep(display);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  if (outOfMemory || lost_) {
    shortOfMemory_ = true;
    Report(path_ + ": cannot keep the capture's frames: out of memory");
    throw runtime::ProgramEnded(exit_status::kInternalFailure);
  }
}

// The pass's picture as the newest frame, or the pending one lengthened; where memory runs out
// (false, or the standard library's std::bad_alloc), what was kept is as it was.
bool GifCapture::Keep(const pc::DisplayView& display) {
  std::array<std::uint8_t, pc::kDisplayBytes> screen;
  display.CopyPixelsHeldStill(screen);
  enlarged_.resize(FrameBytes(size_));
  EnlargeIndices(screen, scale_, enlarged_);
  Colours colours{};
  for (std::uint32_t i = 0; i < colours.size(); ++i) colours[i] = display.Colour(i);
  // A frame like the one before only lengthens it.
  if (!hasPending_ || enlarged_ != pending_ || colours != colours_) {
    if (hasPending_ && !Flush()) return false;
    pending_.swap(enlarged_);
    colours_ = colours;
    pendingSince_ = framesKept_;
    hasPending_ = true;
  }
  ++framesKept_;
  return true;
}

void GifCapture::WriteBytes(std::span<const std::uint8_t> bytes) {
  if (failed_) return;
  if (const Written written = WriteAll(file_->descriptor, bytes.data(), bytes.size()); !written) {
    failed_ = true;
    failureReason_ = std::generic_category().message(written.error);
  }
}

void GifCapture::HandBack(const Frame& frame) {
  // A frame lost for memory: the file ends before it.
  if (lost_) return;
  if (!frame.bytes && frame.outOfMemory) {
    lost_ = true;
    return;
  }
  if (!frame.bytes && !failed_) {
    failed_ = true;
    failureReason_ = "the GIF library could not encode a frame";
  }
  if (failed_) return;
  WriteBytes(*frame.bytes);
  framesWritten_ = true;
}

// Hands the pending frame to the encoders, shown from its start until the newest kept frame's
// end; the file begins with the screen, its colours and the loop.
bool GifCapture::Flush() {
  const auto handBack = [this](const Frame& frame) { HandBack(frame); };
  if (!file_->started) {
    const Encoded opening = MakeInMemory(size_, colours_, Opening::Kept, PutLoopExtension);
    if (opening.outOfMemory) return false;
    file_->global = colours_;
    if (opening.bytes) {
      WriteBytes(*opening.bytes);
    } else if (!failed_) {
      failed_ = true;
      failureReason_ = "the GIF library could not start the file";
    }
    file_->started = true;
  }
  const double unit = static_cast<double>(every_) * kCentisecondsPerSecond / framesPerSecond_;
  const auto at = [unit](std::uint64_t frame) {
    return static_cast<long long>(std::llround(static_cast<double>(frame) * unit));
  };
  // The pending frame moves into the job, the picture before it too; the buffers the job's
  // slot held come back as room for later frames. The one copy is made first, into the slot's
  // room, so that where memory runs out nothing has moved.
  Frame& frame = file_->frames.Next(handBack);
  frame.before.assign(pending_.begin(), pending_.end());
  frame.before.swap(shown_);
  frame.pixels.swap(pending_);
  frame.size = size_;
  frame.colours = colours_;
  frame.global = file_->global;
  frame.delay = std::max<std::int64_t>(at(framesKept_) - at(pendingSince_), kShortestDelay);
  frame.first = pendingSince_ == 0;
  frame.outOfMemory = false;
  file_->frames.Submit(handBack);
  return true;
}

bool GifCapture::Close() {
  if (file_->descriptor < 0) return !failed_;
  if (!hasPending_) {
    // Nothing was composed: one black frame, so the file is still a picture.
    colours_ = {};
    hasPending_ = true;
    framesKept_ = 1;
  }
  try {
    lost_ = !Flush() || lost_;
  } catch (const std::bad_alloc&) {
    lost_ = true;
  }
  file_->frames.Drain([this](const Frame& frame) { HandBack(frame); });
  static constexpr std::uint8_t kTrailer[] = {';'};
  WriteBytes(kTrailer);
  // Frames lost after the run, which no line has told of yet, or all of them: no picture.
  if (lost_ && (!shortOfMemory_ || !framesWritten_) && !failed_) {
    failed_ = true;
    failureReason_ = "out of memory";
  }
  if (close(file_->descriptor) != 0 && !failed_) {
    failed_ = true;
    failureReason_ = std::generic_category().message(errno);
  }
  file_->descriptor = -1;
  return !failed_;
}

}  // namespace host
