#include "host/outputs/private/video_capture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "host/common/processors.h"
#include "host/outputs/output_file.h"
#include "host/picture/true_colour.h"

namespace host {
namespace {

// How far the encoder may fall behind the passes before they wait for it: about 65 KB a frame,
// and some seconds of a paced walk, so that a slow moment of the encoder never holds up the
// walk and an interrupted run still ends soon.
constexpr std::size_t kMostFramesQueued = 256;
// Frames queued at which a paced run is told the encoder falls behind: about two seconds at the
// window's pace, more than any pause of a keeping-up encoder and well before the passes wait.
constexpr std::size_t kFramesQueuedToWarn = kMostFramesQueued / 4;
// The encoders' threads: more only add frames in flight, each a few megabytes at this size.
constexpr unsigned kMostEncoderThreads = 8;

struct Settings {
  const char* muxer;
  const char* encoder;
  // name, value: the encoder's own options.
  std::vector<std::pair<const char*, const char*>> options;
};

// Both keep the picture at the quality where a texel's edges stay sharp at 1280 x 960 (about
// 42 dB PSNR in RGB against the exact frames on the example tour) and play everywhere: 4:2:0,
// for 4:4:4 is not played by most browsers and phones. The chroma planes, half as wide and
// tall, then keep the colour of each pair of even columns, which at an even scale are one
// texel. Both are their encoder's fastest settings, so that a capture keeps up with the
// window's 35 passes a second beside the walk on two processors: flat texels that move by
// whole columns gain little from a slower search, and the files are some 1.5 to 2 times the
// size the slow settings made (docs/speed.md has the figures).
Settings SettingsFor(CaptureFormat format) {
  if (format == CaptureFormat::Mp4) {
    // CRF 18 is the quality x264 calls visually lossless; a lower CRF grows the file and
    // changes nothing one can see in these flat texels, a higher one smears their edges in
    // the moving frames. "ultrafast" encodes in a seventh of the time of "medium" at the same
    // fidelity (its lack of deblocking even keeps the edges a little sharper); CABAC, which
    // it leaves out, takes a quarter off the file for a fifth more time.
    return {"mp4", "libx264", {{"preset", "ultrafast"}, {"crf", "18"}, {"x264-params", "cabac=1"}}};
  }
  // VP9 at constant quality (crf with no bit-rate target, b:v 0). libvpx's "good" deadline
  // took 100 ms of processor time a frame at this size; its realtime one at its fastest
  // (cpu-used 8) a fifth of that, and CRF 20 there keeps the fidelity CRF 24 had. row-mt and
  // four tile columns (1280 is as narrow as four allow) spread each frame over the threads.
  return {"webm",
          "libvpx-vp9",
          {{"deadline", "realtime"},
           {"cpu-used", "8"},
           {"crf", "20"},
           {"row-mt", "1"},
           {"tile-columns", "2"}}};
}

// "PATH: WHAT: REASON", the reason in FFmpeg's words for its error code (a negated errno value
// where the system gave one).
Failure Refusal(const std::filesystem::path& path, int error, const std::string& what) {
  char reason[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, reason, sizeof reason);
  return {path.string() + ": " + what + ": " + reason};
}

// FFmpeg's objects, freed by their own functions; the file's writer is ours (see OpenFile).
struct FreeFile {
  void operator()(AVFormatContext* file) const {
    if (file->pb != nullptr) {
      av_freep(&file->pb->buffer);
      avio_context_free(&file->pb);
    }
    avformat_free_context(file);
  }
};

// The output's descriptor, closed with the encoder however far it got.
struct Descriptor {
  explicit Descriptor(int given) : number(given) {}
  ~Descriptor() {
    if (number >= 0) close(number);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int number;
};

// The bytes FFmpeg hands its writer: const from libavformat 61 on.
#if LIBAVFORMAT_VERSION_MAJOR < 61
using BytesToWrite = std::uint8_t*;
#else
using BytesToWrite = const std::uint8_t*;
#endif

// The writer's buffer: FFmpeg's default size.
constexpr int kWriteBufferBytes = 32 * 1024;
struct FreeCodec {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FreeFrame {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct FreePacket {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// The colour table in the limited-range BT.709 YUV that the stream is tagged with, as every
// player expects of a video this size: one brightness and one pair of colour differences for
// each entry, in 16.16 fixed point so that the chroma planes average four of them before
// rounding once. Integers, so that every machine writes the same frames.
struct YuvTable {
  std::array<std::uint8_t, pc::kDacEntries> luma{};
  std::array<std::int32_t, pc::kDacEntries> blue{};  // Cb, 16.16
  std::array<std::int32_t, pc::kDacEntries> red{};   // Cr, 16.16
};

YuvTable YuvTableOf(const std::array<pc::DacColour, pc::kDacEntries>& colours) {
  // Kr 0.2126, Kb 0.0722: luma takes 219 of 255 steps, each colour difference 224, in 16.16.
  constexpr std::int64_t kLumaRed = 11966, kLumaGreen = 40254, kLumaBlue = 4064;
  constexpr std::int64_t kBlueRed = -6596, kBlueGreen = -22189, kBlueBlue = 28784;
  constexpr std::int64_t kRedRed = 28784, kRedGreen = -26145, kRedBlue = -2639;
  constexpr std::int64_t kHalf = 1 << 15;
  YuvTable table;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const TrueColour colour = ToTrueColour(colours[i]);
    const std::int64_t red = colour.red, green = colour.green, blue = colour.blue;
    table.luma[i] = static_cast<std::uint8_t>(
        (((16 << 16) + kLumaRed * red + kLumaGreen * green + kLumaBlue * blue + kHalf) >> 16));
    table.blue[i] = static_cast<std::int32_t>((128 << 16) + kBlueRed * red + kBlueGreen * green +
                                              kBlueBlue * blue);
    table.red[i] = static_cast<std::int32_t>((128 << 16) + kRedRed * red + kRedGreen * green +
                                             kRedBlue * blue);
  }
  return table;
}

constexpr int kFourAndFraction = 18;  // a sum of four 16.16 values, back to whole steps

std::uint8_t MeanOf(const std::array<std::int32_t, pc::kDacEntries>& difference, std::uint8_t a,
                    std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  constexpr std::int32_t kHalfStep = 1 << (kFourAndFraction - 1);
  return static_cast<std::uint8_t>(
      (kHalfStep + difference[a] + difference[b] + difference[c] + difference[d]) >>
      kFourAndFraction);
}

// A texel `kRepeats` samples wide: one row of luma, or of chroma at an even scale (where the
// two columns of each sample are one texel). The width known to the compiler, so that each
// texel is a few stores rather than a call.
using LumaWriter = void (*)(const YuvTable& table, const std::uint8_t* source, std::uint8_t* luma);
using ChromaWriter = void (*)(const YuvTable& table, const std::uint8_t* upper,
                              const std::uint8_t* lower, std::uint8_t* blue, std::uint8_t* red);
template <std::size_t kRepeats>
void WriteLumaRow(const YuvTable& table, const std::uint8_t* source, std::uint8_t* luma) {
  for (int column = 0; column < pc::kScreenWidth; ++column, luma += kRepeats) {
    std::fill_n(luma, kRepeats, table.luma[source[column]]);
  }
}
template <std::size_t kRepeats>
void WriteChromaRow(const YuvTable& table, const std::uint8_t* upper, const std::uint8_t* lower,
                    std::uint8_t* blue, std::uint8_t* red) {
  for (int column = 0; column < pc::kScreenWidth; ++column, blue += kRepeats, red += kRepeats) {
    const std::uint8_t top = upper[column];
    const std::uint8_t bottom = lower[column];
    std::fill_n(blue, kRepeats, MeanOf(table.blue, top, top, bottom, bottom));
    std::fill_n(red, kRepeats, MeanOf(table.red, top, top, bottom, bottom));
  }
}
static_assert(kLargestCaptureScale == 8, "a row writer for each scale");
constexpr std::array<LumaWriter, kLargestCaptureScale> kLumaRows = {
    &WriteLumaRow<1>, &WriteLumaRow<2>, &WriteLumaRow<3>, &WriteLumaRow<4>,
    &WriteLumaRow<5>, &WriteLumaRow<6>, &WriteLumaRow<7>, &WriteLumaRow<8>};
constexpr std::array<ChromaWriter, kLargestCaptureScale / 2> kChromaRows = {
    &WriteChromaRow<1>, &WriteChromaRow<2>, &WriteChromaRow<3>, &WriteChromaRow<4>};

}  // namespace

// The FFmpeg side: muxer, encoder and colour conversion, used by one thread at a time.
class VideoCapture::Encoder {
 public:
  explicit Encoder(const CaptureOptions& options);
  ~Encoder();
  // Opens the encoder and makes all it needs, writing nothing.
  Result<void> Open();
  // Writes the file's header to `descriptor`, closed with the encoder.
  Result<void> Start(int descriptor);
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  bool Encode(const Screen& screen);
  // Drains the encoder and writes the end of the file.
  bool Finish();
  // Why the system refused a write; empty while it refused none.
  const std::string& FailureReason() const { return failureReason_; }

 private:
  static int Write(void* opaque, BytesToWrite bytes, int size);
  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);
  Result<void> OpenEncoder(const CaptureOptions& options, const Settings& settings);
  Result<void> OpenFile(const CaptureOptions& options);
  bool Send(const AVFrame* frame);

  CaptureOptions options_;
  Descriptor descriptor_{-1};
  int scale_;
  CaptureSize size_;
  std::unique_ptr<AVFormatContext, FreeFile> file_;
  std::unique_ptr<AVCodecContext, FreeCodec> codec_;
  AVStream* stream_ = nullptr;  // the file's
  std::unique_ptr<AVFrame, FreeFrame> yuv_{av_frame_alloc()};
  std::unique_ptr<AVPacket, FreePacket> packet_{av_packet_alloc()};
  // The source column of each output column, for the chroma samples at an odd scale.
  std::vector<std::uint16_t> columns_;
  std::int64_t next_ = 0;  // the next frame's number, its time in frames
  bool headerWritten_ = false;
  bool finished_ = false;
  std::string failureReason_;
};

VideoCapture::Encoder::Encoder(const CaptureOptions& options)
    : options_(options),
      scale_(options.scale),
      size_(CaptureSizeAt(options.scale)),
      columns_(static_cast<std::size_t>(size_.width)) {
  for (std::size_t column = 0; column < columns_.size(); ++column) {
    columns_[column] = static_cast<std::uint16_t>(column / static_cast<std::size_t>(scale_));
  }
}

Result<void> VideoCapture::Encoder::Open() {
  const CaptureOptions& options = options_;
  // Our one line reports a failure; the libraries' notes would only add to it.
  av_log_set_level(AV_LOG_QUIET);
  const Settings settings = SettingsFor(options.format);
  AVFormatContext* file = nullptr;
  if (avformat_alloc_output_context2(&file, nullptr, settings.muxer, nullptr) < 0) {
    return Refusal(options.path, AVERROR(ENOMEM), "cannot create");
  }
  file_.reset(file);
  MAZEWALK_TRY(OpenEncoder(options, settings));
  if (!yuv_ || !packet_) return Refusal(options.path, AVERROR(ENOMEM), "cannot create");
  yuv_->width = size_.width;
  yuv_->height = size_.height;
  yuv_->format = codec_->pix_fmt;
  if (av_frame_get_buffer(yuv_.get(), 0) < 0) {
    return Refusal(options.path, AVERROR(ENOMEM), "cannot create");
  }
  return {};
}

Result<void> VideoCapture::Encoder::Start(int descriptor) {
  descriptor_.number = descriptor;
  return OpenFile(options_);
}

Result<void> VideoCapture::Encoder::OpenEncoder(const CaptureOptions& options,
                                                const Settings& settings) {
  const AVCodec* codec = avcodec_find_encoder_by_name(settings.encoder);
  if (codec == nullptr) {
    return Refusal(options.path, AVERROR_ENCODER_NOT_FOUND,
                   std::string("cannot create: FFmpeg has no ") + settings.encoder);
  }
  stream_ = avformat_new_stream(file_.get(), nullptr);
  codec_.reset(avcodec_alloc_context3(codec));
  if (stream_ == nullptr || codec_ == nullptr) {
    return Refusal(options.path, AVERROR(ENOMEM), "cannot create");
  }
  // One frame per kept pass: the frame rate as an exact fraction where the pace has one.
  const AVRational rate =
      av_d2q(options.framesPerSecond / static_cast<double>(options.every), 1 << 20);
  codec_->width = size_.width;
  codec_->height = size_.height;
  codec_->pix_fmt = AV_PIX_FMT_YUV420P;
  codec_->framerate = rate;
  codec_->time_base = av_inv_q(rate);
  codec_->color_range = AVCOL_RANGE_MPEG;
  codec_->colorspace = AVCOL_SPC_BT709;
  codec_->color_primaries = AVCOL_PRI_BT709;
  codec_->color_trc = AVCOL_TRC_IEC61966_2_1;  // the colour table's values are sRGB's
  codec_->sample_aspect_ratio = {1, 1};
  codec_->thread_count =
      static_cast<int>(std::clamp(ProcessorsAvailable(), 1U, kMostEncoderThreads));
  if (options.format == CaptureFormat::WebM) codec_->bit_rate = 0;
  if ((file_->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
    codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  AVDictionary* settingsGiven = nullptr;
  for (const auto& [name, value] : settings.options) av_dict_set(&settingsGiven, name, value, 0);
  const int opened = avcodec_open2(codec_.get(), codec, &settingsGiven);
  av_dict_free(&settingsGiven);
  if (opened < 0) {
    return Refusal(options.path, opened,
                   std::string("cannot create: cannot open ") + settings.encoder);
  }
  if (avcodec_parameters_from_context(stream_->codecpar, codec_.get()) < 0) {
    return Refusal(options.path, AVERROR(ENOMEM), "cannot create");
  }
  stream_->time_base = codec_->time_base;
  stream_->avg_frame_rate = rate;
  return {};
}

// The muxer writes to the output the run opened and locked, through our writer; it seeks in a
// regular file only. "file:" so that no name is taken for another of FFmpeg's protocols (a
// URL, "pipe:") when the MP4 muxer reads the file back to move its index.
Result<void> VideoCapture::Encoder::OpenFile(const CaptureOptions& options) {
  struct stat status {};
  const bool regular = fstat(descriptor_.number, &status) == 0 && S_ISREG(status.st_mode);
  const std::string url = "file:" + options.path.string();
  file_->url = av_strdup(url.c_str());
  auto* buffer = static_cast<unsigned char*>(av_malloc(kWriteBufferBytes));
  if (buffer == nullptr) return Refusal(options.path, AVERROR(ENOMEM), "cannot create");
  file_->pb = avio_alloc_context(buffer, kWriteBufferBytes, 1, this, nullptr, &Encoder::Write,
                                 regular ? &Encoder::Seek : nullptr);
  if (file_->pb == nullptr) {
    av_free(buffer);
    return Refusal(options.path, AVERROR(ENOMEM), "cannot create");
  }
  file_->pb->seekable = regular ? AVIO_SEEKABLE_NORMAL : 0;
  file_->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* muxing = nullptr;
  if (options.format == CaptureFormat::Mp4) {
    // A regular file gets its index moved to the front, so that a page plays it while it
    // loads; a pipe or a FIFO, which cannot be read back, gets fragments instead.
    av_dict_set(&muxing, "movflags",
                regular ? "+faststart" : "+frag_keyframe+empty_moov+default_base_moof", 0);
  }
  const int written = avformat_write_header(file_.get(), &muxing);
  av_dict_free(&muxing);
  if (written < 0) return Refusal(options.path, written, "cannot create");
  headerWritten_ = true;
  return {};
}

VideoCapture::Encoder::~Encoder() {
  if (headerWritten_ && !finished_) Finish();
}

int VideoCapture::Encoder::Write(void* opaque, BytesToWrite bytes, int size) {
  auto& encoder = *static_cast<Encoder*>(opaque);
  const Written written =
      WriteAll(encoder.descriptor_.number, bytes, static_cast<std::size_t>(size));
  if (written) return size;
  if (encoder.failureReason_.empty()) {
    encoder.failureReason_ = std::generic_category().message(written.error);
  }
  return AVERROR(written.error);
}

std::int64_t VideoCapture::Encoder::Seek(void* opaque, std::int64_t offset, int whence) {
  const int descriptor = static_cast<Encoder*>(opaque)->descriptor_.number;
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 ? status.st_size : AVERROR(errno);
  }
  const off_t at = lseek(descriptor, static_cast<off_t>(offset), whence);
  return at < 0 ? AVERROR(errno) : at;
}

// The screen straight into the encoder's planes, each output row from its source row as
// EnlargeIndices enlarges them, a row that repeats the one above copied. Each chroma sample is
// the rounded mean of the four pixels it covers: at an even scale the two of a column pair are
// one texel, so a texel's samples are worked out once and repeated.
bool VideoCapture::Encoder::Encode(const Screen& screen) {
  if (av_frame_make_writable(yuv_.get()) < 0) return false;
  const YuvTable table = YuvTableOf(screen.colours);
  const auto width = static_cast<std::size_t>(size_.width);
  const auto sourceRow = [&](int row) {
    return screen.pixels.data() +
           static_cast<std::size_t>(SourceRowOf(row, scale_)) * pc::kScreenWidth;
  };
  const LumaWriter lumaRow = kLumaRows[static_cast<std::size_t>(scale_ - 1)];
  for (int row = 0; row < size_.height; ++row) {
    std::uint8_t* out = yuv_->data[0] + static_cast<std::ptrdiff_t>(row) * yuv_->linesize[0];
    if (row > 0 && SourceRowOf(row, scale_) == SourceRowOf(row - 1, scale_)) {
      std::copy_n(out - yuv_->linesize[0], width, out);
    } else {
      lumaRow(table, sourceRow(row), out);
    }
  }
  for (int row = 0; row < size_.height / 2; ++row) {
    const std::uint8_t* upper = sourceRow(2 * row);
    const std::uint8_t* lower = sourceRow(2 * row + 1);
    std::uint8_t* blue = yuv_->data[1] + static_cast<std::ptrdiff_t>(row) * yuv_->linesize[1];
    std::uint8_t* red = yuv_->data[2] + static_cast<std::ptrdiff_t>(row) * yuv_->linesize[2];
    if (scale_ % 2 == 0) {
      kChromaRows[static_cast<std::size_t>(scale_ / 2 - 1)](table, upper, lower, blue, red);
      continue;
    }
    for (std::size_t column = 0; column < width / 2; ++column) {
      const std::size_t left = columns_[2 * column];
      const std::size_t right = columns_[2 * column + 1];
      blue[column] = MeanOf(table.blue, upper[left], upper[right], lower[left], lower[right]);
      red[column] = MeanOf(table.red, upper[left], upper[right], lower[left], lower[right]);
    }
  }
  yuv_->pts = next_++;
  return Send(yuv_.get());
}

// Sends a frame (none: the end) and writes every packet the encoder has ready.
bool VideoCapture::Encoder::Send(const AVFrame* frame) {
  if (avcodec_send_frame(codec_.get(), frame) < 0) return false;
  for (;;) {
    const int received = avcodec_receive_packet(codec_.get(), packet_.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    if (received < 0) return false;
    if (packet_->duration == 0) packet_->duration = 1;  // every frame lasts one pass
    av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    if (av_interleaved_write_frame(file_.get(), packet_.get()) < 0) return false;
  }
}

bool VideoCapture::Encoder::Finish() {
  finished_ = true;
  bool written = Send(nullptr);
  // Either may return a positive number (the fragmented MP4's index size) for success.
  written &= av_write_trailer(file_.get()) >= 0;
  avio_flush(file_->pb);
  written &= file_->pb->error >= 0;
  if (close(std::exchange(descriptor_.number, -1)) != 0) {
    if (failureReason_.empty()) failureReason_ = std::generic_category().message(errno);
    written = false;
  }
  return written;
}

Result<std::unique_ptr<VideoCapture>> VideoCapture::Create(const CaptureOptions& options) {
  auto encoder = std::make_unique<Encoder>(options);
  MAZEWALK_TRY(encoder->Open());
  // The encoder's thread, which the system may refuse (memory, a process limit).
  try {
    return std::unique_ptr<VideoCapture>(new VideoCapture(std::move(encoder), options));
  } catch (const std::system_error& error) {
    return Failure{options.path.string() +
                   ": cannot start the encoder's thread: " + error.code().message()};
  }
}

Result<std::unique_ptr<VideoCapture>> VideoCapture::Create(int descriptor,
                                                           const CaptureOptions& options) {
  Result<std::unique_ptr<VideoCapture>> capture = Create(options);
  if (!capture) {
    close(descriptor);
    return capture;
  }
  MAZEWALK_TRY((*capture)->Start(descriptor));
  return capture;
}

Result<void> VideoCapture::Start(int descriptor) {
  MAZEWALK_TRY(encoder_->Start(descriptor));
  started_ = true;
  return {};
}

VideoCapture::VideoCapture(std::unique_ptr<Encoder> encoder, const CaptureOptions& options)
    : encoder_(std::move(encoder)),
      options_(options),
      every_(std::max<std::uint64_t>(options.every, 1)),
      thread_([this] { EncodeQueued(); }) {}

std::string VideoCapture::FailureReason() const {
  if (!closed_ || *closed_) return {};
  return encoder_->FailureReason().empty() ? "FFmpeg could not encode or write the video"
                                           : encoder_->FailureReason();
}

VideoCapture::~VideoCapture() {
  Close();
}

void VideoCapture::PassComposed(const runtime::PassReport& /*pass*/,
                                const pc::DisplayView& display) {
  if (!started_ || composed_++ % every_ != 0) return;
  ++framesKept_;
  auto screen = std::make_unique<Screen>();
  display.CopyPixelsHeldStill(screen->pixels);
  for (std::uint32_t i = 0; i < pc::kDacEntries; ++i) screen->colours[i] = display.Colour(i);
  bool behind = false;
  {
    std::unique_lock lock(mutex_);
    taken_.wait(lock, [this] { return queue_.size() < kMostFramesQueued || failed_; });
    if (failed_) return;  // nothing more is written; Close says so
    queue_.push_back(std::move(screen));
    behind = queue_.size() >= kFramesQueuedToWarn;
  }
  queued_.notify_one();
  // An unpaced run keeps the queue full by design: only a pace can be slowed. After passes made
  // at once, the queue they filled must first have been worked down.
  if (!behind && composed_ > options_.unpacedPasses) keepsThePace_ = true;
  if (behind && options_.paced && keepsThePace_ && !warned_) {
    warned_ = true;
    WarnOfTheWait();
  }
}

void VideoCapture::WarnOfTheWait() const {
  std::string faster;
  if (options_.format == CaptureFormat::WebM) {
    faster = ".mp4 encodes faster";
  } else if (options_.scale > 1) {
    faster = "a smaller --capture-scale encodes faster";
  } else {
    faster = "--capture-every 2 encodes half the frames";
  }
  Report(options_.path.string() + ": the " +
         (options_.format == CaptureFormat::WebM ? "WebM" : "MP4") +
         " encoder falls behind the pace, which will slow the walk; " + faster);
}

void VideoCapture::EncodeQueued() {
  for (;;) {
    std::unique_ptr<Screen> screen;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return !queue_.empty() || closing_; });
      if (queue_.empty()) return;
      screen = std::move(queue_.front());
      queue_.pop_front();
    }
    taken_.notify_one();
    if (!encoder_->Encode(*screen)) {
      const std::lock_guard lock(mutex_);
      failed_ = true;
      queue_.clear();
      taken_.notify_all();
      return;
    }
  }
}

bool VideoCapture::Close() {
  if (closed_) return *closed_;
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  queued_.notify_one();
  thread_.join();
  if (!started_) {
    closed_ = true;  // no file to write
    return true;
  }
  bool written = !failed_;
  // Nothing was composed: one black frame, so the file is still a video.
  if (written && framesKept_ == 0) written = encoder_->Encode(Screen{});
  written &= encoder_->Finish();
  closed_ = written;
  return written;
}

}  // namespace host
