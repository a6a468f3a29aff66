#include "host/outputs/private/video_capture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "host/outputs/output_file.h"
#include "pc/machine.h"

namespace host {
namespace {

std::filesystem::path TemporaryPath(const std::string& name) {
  return ::testing::TempDir() + "mazewalk-" + std::to_string(getpid()) + "-" + name;
}

struct Stream {
  std::string codec;
  int width = 0;
  int height = 0;
  std::string pixelFormat;
  int packets = 0;
};

// The video stream as a player reads it: its codec, size, pixel format and number of frames.
Stream ReadBack(const std::filesystem::path& path) {
  AVFormatContext* file = nullptr;
  if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0) return {};
  Stream stream;
  if (avformat_find_stream_info(file, nullptr) >= 0 && file->nb_streams == 1) {
    const AVCodecParameters* parameters = file->streams[0]->codecpar;
    const char* pixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(parameters->format));
    stream = {avcodec_get_name(parameters->codec_id), parameters->width, parameters->height,
              pixelFormat != nullptr ? pixelFormat : ""};
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(file, packet) >= 0) {
      ++stream.packets;
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
  }
  avformat_close_input(&file);
  return stream;
}

// The first frame of a video, decoded: its Y, Cb and Cr at the middle of the picture.
std::optional<std::array<int, 3>> MiddleOfTheFirstFrame(const std::filesystem::path& path) {
  AVFormatContext* file = nullptr;
  if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  std::optional<std::array<int, 3>> middle;
  const AVCodec* codec = nullptr;
  if (avformat_find_stream_info(file, nullptr) >= 0 &&
      (codec = avcodec_find_decoder(file->streams[0]->codecpar->codec_id)) != nullptr) {
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    avcodec_parameters_to_context(decoder, file->streams[0]->codecpar);
    const bool opened = avcodec_open2(decoder, codec, nullptr) >= 0;
    bool decoded = false;
    while (opened && !decoded && av_read_frame(file, packet) >= 0) {
      avcodec_send_packet(decoder, packet);
      av_packet_unref(packet);
      decoded = avcodec_receive_frame(decoder, frame) >= 0;
    }
    if (opened && !decoded) {
      avcodec_send_packet(decoder, nullptr);  // the end: what the decoder still holds
      decoded = avcodec_receive_frame(decoder, frame) >= 0;
    }
    if (decoded) {
      const int row = frame->height / 2;
      const int column = frame->width / 2;
      middle = {frame->data[0][row * frame->linesize[0] + column],
                frame->data[1][row / 2 * frame->linesize[1] + column / 2],
                frame->data[2][row / 2 * frame->linesize[2] + column / 2]};
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
  }
  avformat_close_input(&file);
  return middle;
}

// The colours reach the encoder as the limited-range BT.709 the stream is tagged with, at every
// scale's way of filling the planes: a flat screen of one colour comes back as that colour's
// Y, Cb and Cr, and columns of two colours by turns (at scale 1 each chroma sample covers one
// of each) as the mean of their Cb and Cr. Within the codec's error of a flat picture.
TEST(VideoCaptureTest, TheColoursAreBt709InLimitedRange) {
  constexpr pc::DacColour kRed{63, 0, 0};
  constexpr pc::DacColour kBlue{0, 0, 63};
  const struct {
    CaptureFormat format;
    const char* name;
    int scale;
    bool striped;  // red and blue columns by turns, or all red
    std::array<int, 3> expected;
  } cases[] = {{CaptureFormat::Mp4, "red-1.mp4", 1, false, {63, 102, 240}},
               {CaptureFormat::Mp4, "red-3.mp4", 3, false, {63, 102, 240}},
               {CaptureFormat::WebM, "red-4.webm", 4, false, {63, 102, 240}},
               {CaptureFormat::Mp4, "blue-2.mp4", 2, false, {32, 240, 118}},
               {CaptureFormat::Mp4, "striped-1.mp4", 1, true, {-1, 171, 179}}};
  for (const auto& c : cases) {
    pc::Machine machine;
    std::array<pc::DacColour, pc::kDacEntries> colours{};
    colours[1] = c.scale == 2 ? kBlue : kRed;
    colours[2] = kBlue;
    machine.LoadColours(colours);
    std::uint8_t* display = machine.SegmentBase(pc::kDisplaySegment);
    for (std::size_t pixel = 0; pixel < pc::kDisplayBytes; ++pixel) {
      display[pixel] = c.striped && pixel % 2 == 1 ? 2 : 1;
    }
    const std::filesystem::path path = TemporaryPath(c.name);
    {
      const Result<std::unique_ptr<VideoCapture>> capture =
          VideoCapture::Create(*CreateOutputFile(path), {path, c.format, 35.0, 1, c.scale});
      ASSERT_TRUE(capture) << capture.failure().message;
      runtime::PassReport pass;
      (*capture)->PassComposed(pass, machine.Display());
      ASSERT_TRUE((*capture)->Close()) << c.name;
    }
    const std::optional<std::array<int, 3>> middle = MiddleOfTheFirstFrame(path);
    ASSERT_TRUE(middle) << c.name;
    for (std::size_t plane = 0; plane < 3; ++plane) {
      if (c.expected[plane] < 0) continue;  // luma of stripes one pixel wide: not flat
      EXPECT_NEAR((*middle)[plane], c.expected[plane], 2) << c.name << ", plane " << plane;
    }
    std::filesystem::remove(path);
  }
}

// More passes than the encoder's queue holds, every one of them kept or every third: the
// program's thread waits for the encoder's, and closing writes what was still queued.
TEST(VideoCaptureTest, EveryKeptPassIsOneFrameOfTheVideo) {
  pc::Machine machine;
  std::uint8_t* display = machine.SegmentBase(pc::kDisplaySegment);
  const struct {
    CaptureFormat format;
    const char* name;
    const char* codec;
    std::uint64_t every;
    int scale;
    int frames;
  } cases[] = {{CaptureFormat::Mp4, "video.mp4", "h264", 1, 1, 600},
               {CaptureFormat::Mp4, "every-third.mp4", "h264", 3, 2, 200},
               {CaptureFormat::WebM, "video.webm", "vp9", 1, 1, 600}};
  for (const auto& c : cases) {
    const std::filesystem::path path = TemporaryPath(c.name);
    {
      const Result<std::unique_ptr<VideoCapture>> capture =
          VideoCapture::Create(*CreateOutputFile(path), {path, c.format, 35.0, c.every, c.scale});
      ASSERT_TRUE(capture) << capture.failure().message;
      runtime::PassReport pass;
      for (int i = 0; i < 600; ++i) {
        display[i * 100] = static_cast<std::uint8_t>(i);
        (*capture)->PassComposed(pass, machine.Display());
      }
      EXPECT_EQ((*capture)->FramesKept(), static_cast<std::uint64_t>(c.frames));
      ASSERT_TRUE((*capture)->Close()) << c.name;
    }
    const Stream stream = ReadBack(path);
    EXPECT_EQ(stream.codec, c.codec) << c.name;
    EXPECT_EQ(stream.width, 320 * c.scale) << c.name;
    EXPECT_EQ(stream.height, 240 * c.scale) << c.name;
    EXPECT_EQ(stream.pixelFormat, "yuv420p") << c.name;
    EXPECT_EQ(stream.packets, c.frames) << c.name;
    std::filesystem::remove(path);
  }
}

// The passes come far faster than any encoder takes them, so the queue fills: a paced run is
// told so once, in one line with the faster choice for its format and scale, however long the
// encoder stays behind; an unpaced run, which always waits for its encoder, is told nothing, and
// nor is a paced one of the passes it makes at once (a walk taken over, on its way to its pass).
TEST(VideoCaptureTest, APacedRunIsToldOnceThatItsEncoderFallsBehind) {
  pc::Machine machine;
  std::uint8_t* display = machine.SegmentBase(pc::kDisplaySegment);
  const struct {
    CaptureFormat format;
    const char* name;
    int scale;
    bool paced;
    std::uint64_t unpacedPasses;
    std::string warning;
  } cases[] = {
      {CaptureFormat::WebM, "behind.webm", 1, true, 0,
       "the WebM encoder falls behind the pace, which will slow the walk; .mp4 encodes faster"},
      {CaptureFormat::Mp4, "behind.mp4", 2, true, 0,
       "the MP4 encoder falls behind the pace, which will slow the walk; a smaller "
       "--capture-scale encodes faster"},
      {CaptureFormat::Mp4, "behind-small.mp4", 1, true, 0,
       "the MP4 encoder falls behind the pace, which will slow the walk; --capture-every 2 "
       "encodes half the frames"},
      {CaptureFormat::Mp4, "unpaced.mp4", 2, false, 0, ""},
      {CaptureFormat::Mp4, "taken-over.mp4", 2, true, 400, ""},
  };
  for (const auto& c : cases) {
    const std::filesystem::path path = TemporaryPath(c.name);
    ::testing::internal::CaptureStderr();
    {
      const Result<std::unique_ptr<VideoCapture>> capture = VideoCapture::Create(
          *CreateOutputFile(path), {path, c.format, 35.0, 1, c.scale, c.paced, c.unpacedPasses});
      ASSERT_TRUE(capture) << capture.failure().message;
      runtime::PassReport pass;
      for (int i = 0; i < 400; ++i) {
        display[i * 100] = static_cast<std::uint8_t>(i);
        (*capture)->PassComposed(pass, machine.Display());
      }
      EXPECT_TRUE((*capture)->Close()) << c.name;
    }
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written,
              c.warning.empty() ? "" : "mazewalk: " + path.string() + ": " + c.warning + "\n")
        << c.name;
    std::filesystem::remove(path);
  }
}

// A device that takes nothing (a full disk): the frames are lost and closing says so.
TEST(VideoCaptureTest, AFileThatCannotBeWrittenFailsToClose) {
  for (const auto format : {CaptureFormat::Mp4, CaptureFormat::WebM}) {
    pc::Machine machine;
    const Result<std::unique_ptr<VideoCapture>> capture =
        VideoCapture::Create(*CreateOutputFile("/dev/full"), {"/dev/full", format, 35.0, 1, 1});
    if (!capture) {
      // Or already its header could not be written.
      EXPECT_EQ(capture.failure().message.rfind("/dev/full: cannot create", 0), 0U);
      continue;
    }
    runtime::PassReport pass;
    for (int i = 0; i < 50; ++i) (*capture)->PassComposed(pass, machine.Display());
    EXPECT_FALSE((*capture)->Close());
  }
}

}  // namespace
}  // namespace host
