#include "host/outputs/private/video_capture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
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
// The encoders' threads: more only add frames in flight, each a few megabytes at this size.
constexpr unsigned kMostEncoderThreads = 8;

struct Settings {
  const char* muxer;
  const char* encoder;
  // name, value: the encoder's own options.
  std::vector<std::pair<const char*, const char*>> options;
};

// Both keep the picture at the quality where a texel's edges stay sharp at 1280 x 960 (about
// 47 dB PSNR against the exact frames on the example tour) and play everywhere: 4:2:0, for
// 4:4:4 is not played by most browsers and phones. The chroma planes, half as wide and tall,
// then keep the colour of each pair of even columns, which at an even scale are one texel.
Settings SettingsFor(CaptureFormat format) {
  if (format == CaptureFormat::Mp4) {
    // CRF 18 is the quality x264 calls visually lossless; a lower CRF grows the file and
    // changes nothing one can see in these flat texels, a higher one smears their edges in
    // the moving frames. "medium" is x264's default trade of speed for size.
    // A lookahead of 10 frames instead of 40 costs nothing measurable in size or fidelity here
    // and a third of the memory (each frame in flight is some megabytes at this size).
    return {"mp4", "libx264", {{"preset", "medium"}, {"crf", "18"}, {"rc-lookahead", "10"}}};
  }
  // VP9 at constant quality (crf with no bit-rate target, b:v 0): CRF 24 matches x264's CRF 18
  // in fidelity at two thirds of its size. cpu-used 4 of libvpx's "good" deadline is the
  // slowest setting that keeps up with 35 frames a second on a few cores, row-mt spreads each
  // frame over them.
  return {"webm",
          "libvpx-vp9",
          {{"deadline", "good"}, {"cpu-used", "4"}, {"crf", "24"}, {"row-mt", "1"}}};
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
struct FreeConverter {
  void operator()(SwsContext* converter) const { sws_freeContext(converter); }
};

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
  std::unique_ptr<SwsContext, FreeConverter> converter_;
  std::unique_ptr<AVFrame, FreeFrame> rgb_{av_frame_alloc()};
  std::unique_ptr<AVFrame, FreeFrame> yuv_{av_frame_alloc()};
  std::unique_ptr<AVPacket, FreePacket> packet_{av_packet_alloc()};
  std::vector<std::uint8_t> indices_;
  std::int64_t next_ = 0;  // the next frame's number, its time in frames
  bool headerWritten_ = false;
  bool finished_ = false;
  std::string failureReason_;
};

VideoCapture::Encoder::Encoder(const CaptureOptions& options)
    : options_(options),
      scale_(options.scale),
      size_(CaptureSizeAt(options.scale)),
      indices_(static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height)) {}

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
  if (!rgb_ || !yuv_ || !packet_) return Refusal(options.path, AVERROR(ENOMEM), "cannot create");
  for (AVFrame* frame : {rgb_.get(), yuv_.get()}) {
    frame->width = size_.width;
    frame->height = size_.height;
  }
  rgb_->format = AV_PIX_FMT_RGB24;
  yuv_->format = codec_->pix_fmt;
  if (av_frame_get_buffer(rgb_.get(), 0) < 0 || av_frame_get_buffer(yuv_.get(), 0) < 0) {
    return Refusal(options.path, AVERROR(ENOMEM), "cannot create");
  }
  // The full-range RGB of the colour table into the limited-range BT.709 YUV that the stream
  // is tagged with, as every player expects of a video this size.
  converter_.reset(sws_getContext(size_.width, size_.height, AV_PIX_FMT_RGB24, size_.width,
                                  size_.height, codec_->pix_fmt, SWS_BILINEAR | SWS_ACCURATE_RND,
                                  nullptr, nullptr, nullptr));
  if (!converter_) return Refusal(options.path, AVERROR(ENOMEM), "cannot create");
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  constexpr int kUnit = 1 << 16;  // brightness 0, contrast and saturation 1, in 16.16
  sws_setColorspaceDetails(converter_.get(), bt709, 1, bt709, 0, 0, kUnit, kUnit);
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

bool VideoCapture::Encoder::Encode(const Screen& screen) {
  EnlargeIndices(screen.pixels, scale_, indices_);
  std::array<TrueColour, pc::kDacEntries> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = ToTrueColour(screen.colours[i]);
  if (av_frame_make_writable(rgb_.get()) < 0 || av_frame_make_writable(yuv_.get()) < 0) {
    return false;
  }
  const std::uint8_t* index = indices_.data();
  for (int row = 0; row < size_.height; ++row) {
    std::uint8_t* out = rgb_->data[0] + static_cast<std::ptrdiff_t>(row) * rgb_->linesize[0];
    for (int column = 0; column < size_.width; ++column) {
      const TrueColour colour = colours[*index++];
      *out++ = colour.red;
      *out++ = colour.green;
      *out++ = colour.blue;
    }
  }
  sws_scale(converter_.get(), rgb_->data, rgb_->linesize, 0, size_.height, yuv_->data,
            yuv_->linesize);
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
  std::unique_lock lock(mutex_);
  taken_.wait(lock, [this] { return queue_.size() < kMostFramesQueued || failed_; });
  if (failed_) return;  // nothing more is written; Close says so
  queue_.push_back(std::move(screen));
  queued_.notify_one();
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
