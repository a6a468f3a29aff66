#include "host/outputs/private/video_capture.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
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
// encoder stays behind; an unpaced run, which always waits for its encoder, is told nothing.
TEST(VideoCaptureTest, APacedRunIsToldOnceThatItsEncoderFallsBehind) {
  pc::Machine machine;
  std::uint8_t* display = machine.SegmentBase(pc::kDisplaySegment);
  const struct {
    CaptureFormat format;
    const char* name;
    int scale;
    bool paced;
    std::string warning;
  } cases[] = {
      {CaptureFormat::WebM, "behind.webm", 1, true,
       "the WebM encoder falls behind the pace, which will slow the walk; .mp4 encodes faster"},
      {CaptureFormat::Mp4, "behind.mp4", 2, true,
       "the MP4 encoder falls behind the pace, which will slow the walk; a smaller "
       "--capture-scale encodes faster"},
      {CaptureFormat::Mp4, "behind-small.mp4", 1, true,
       "the MP4 encoder falls behind the pace, which will slow the walk; --capture-every 2 "
       "encodes half the frames"},
      {CaptureFormat::Mp4, "unpaced.mp4", 2, false, ""},
  };
  for (const auto& c : cases) {
    const std::filesystem::path path = TemporaryPath(c.name);
    ::testing::internal::CaptureStderr();
    {
      const Result<std::unique_ptr<VideoCapture>> capture = VideoCapture::Create(
          *CreateOutputFile(path), {path, c.format, 35.0, 1, c.scale, c.paced});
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
