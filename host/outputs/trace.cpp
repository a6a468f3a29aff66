#include "host/outputs/trace.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <new>
#include <span>
#include <string_view>
#include <system_error>

#include "base/ordered_work.h"
#include "host/common/processors.h"
#include "host/outputs/output_file.h"

namespace host {
namespace {

using base::kFramesHashedTogether;

constexpr std::size_t kOutputBufferBytes = std::size_t{1} << 20;
// The longest line: 20 + 2 + 6 + 6 + 8 + 8 + 8 + 6 + 16 characters, 8 blanks and "\n".
constexpr std::size_t kLongestLine = 96;

int FormatInto(char* out, std::size_t size, const TraceFields& fields) {
  return std::snprintf(out, size,
                       "%" PRIu64 " %02" PRIx8 " %" PRId16 " %" PRId16 " %08" PRIx32 " %08" PRIx32
                       " %08" PRIx32 " %" PRId16 " %016" PRIx64 "\n",
                       fields.pass, fields.port, fields.turn, fields.move,
                       std::bit_cast<std::uint32_t>(fields.x),
                       std::bit_cast<std::uint32_t>(fields.y),
                       std::bit_cast<std::uint32_t>(fields.angle), fields.bobPhase, fields.frame);
}

}  // namespace

std::string FormatTraceLine(const TraceFields& fields) {
  char line[kLongestLine];
  const int length = FormatInto(line, sizeof line, fields);
  return std::string(line, static_cast<std::size_t>(length));
}

// The lines and frames of a few passes in a row, hashed together on a worker.
struct TraceWriter::Hashing {
  struct Frame {
    std::array<std::uint8_t, pc::kDisplayBytes> pixels;
    TraceFields fields;
    bool hashed = false;  // fields.frame came with the report
  };
  struct Job {
    std::array<Frame, kFramesHashedTogether> frames;
    std::size_t count = 0;
  };
  explicit Hashing(unsigned hashers) : jobs(hashers, &Hash) {}
  static void Hash(Job& job) {
    std::array<const std::uint8_t*, kFramesHashedTogether> pixels;
    std::array<std::uint64_t, kFramesHashedTogether> hashes;
    std::array<TraceFields*, kFramesHashedTogether> fields;
    std::size_t count = 0;
    for (std::size_t i = 0; i < job.count; ++i) {
      if (job.frames[i].hashed) continue;
      pixels[count] = job.frames[i].pixels.data();
      fields[count++] = &job.frames[i].fields;
    }
    base::Fnv1a64Each(std::span(pixels).first(count), pc::kDisplayBytes, hashes);
    for (std::size_t i = 0; i < count; ++i) fields[i]->frame = hashes[i];
  }
  // What writes a hashed job's lines, in order.
  static auto Writer(TraceWriter& writer) {
    return [&writer](const Job& hashed) {
      for (std::size_t i = 0; i < hashed.count; ++i) writer.WriteLine(hashed.frames[i].fields);
    };
  }
  base::OrderedWork<Job> jobs;
  Job* filling = nullptr;  // the job the next passes go into, not yet submitted
};

unsigned TraceWriter::DefaultHashers() {
  return DefaultWorkers(kMostHashers);
}

TraceWriter::TraceWriter(int descriptor, unsigned hashers)
    : descriptor_(descriptor), buffer_(new char[kOutputBufferBytes]) {
  if (hashers > 0) {
    // Without the memory for the frames of the hashers, each frame is hashed as it comes.
    try {
      hashing_ = std::make_unique<Hashing>(std::min(hashers, kMostHashers));
    } catch (const std::bad_alloc&) {
      hashing_.reset();
    }
  }
}

TraceWriter::TraceWriter(const std::filesystem::path& path, unsigned hashers)
    : TraceWriter(CreateOutputFile(path), hashers) {}

TraceWriter::~TraceWriter() {
  Close();
}

void TraceWriter::PassComposed(const runtime::PassReport& pass, const pc::DisplayView& display) {
  if (descriptor_ < 0 || failure_ != 0) return;
  TraceFields fields{pass.pass, pass.port,  pass.turn,     pass.move,  pass.x,
                     pass.y,    pass.angle, pass.bobPhase, pass.digest};
  if (pass.hasDigest && !LinesBeingHashed()) {
    WriteLine(fields);
    return;
  }
  if (hashing_) {
    const auto write = Hashing::Writer(*this);
    if (hashing_->filling == nullptr) {
      hashing_->filling = &hashing_->jobs.Next(write);
      hashing_->filling->count = 0;
    }
    Hashing::Job& job = *hashing_->filling;
    Hashing::Frame& frame = job.frames[job.count++];
    frame.hashed = pass.hasDigest;
    if (!frame.hashed) display.CopyPixelsHeldStill(frame.pixels);
    frame.fields = fields;
    if (job.count == kFramesHashedTogether) {
      hashing_->filling = nullptr;
      hashing_->jobs.Submit(write);
    }
    return;
  }
  std::array<std::uint8_t, pc::kDisplayBytes> pixels;
  display.CopyPixelsHeldStill(pixels);
  fields.frame = Fnv1a64(pixels);
  WriteLine(fields);
}

bool TraceWriter::LinesBeingHashed() {
  if (!hashing_) return false;
  if (hashing_->filling != nullptr) return true;
  hashing_->jobs.HandBackDone(Hashing::Writer(*this));
  return hashing_->jobs.InFlight();
}

void TraceWriter::WriteLine(const TraceFields& fields) {
  if (failure_ != 0) return;
  if (kOutputBufferBytes - buffered_ < kLongestLine) WriteBuffer();
  if (failure_ != 0) return;
  const int length = FormatInto(buffer_.get() + buffered_, kLongestLine, fields);
  buffered_ += static_cast<std::size_t>(length);
  ++bufferedLines_;
}

void TraceWriter::WriteBuffer() {
  std::size_t done = 0;
  if (const int number = WriteAll(descriptor_, buffer_.get(), buffered_, done); number != 0) {
    Fail(number, done);
    return;
  }
  bytesWritten_ += buffered_;
  linesWritten_ += bufferedLines_;
  buffered_ = 0;
  bufferedLines_ = 0;
}

// The buffer holds whole lines, so the file is cut back to the last line end that the failed
// write got out (a pipe or a device cannot be cut back: what went there is gone).
void TraceWriter::Fail(int number, std::size_t bytesWritten) {
  failure_ = number;
  const std::string_view written(buffer_.get(), bytesWritten);
  const std::size_t lastLineEnd = written.rfind('\n');
  const std::size_t kept = lastLineEnd == std::string_view::npos ? 0 : lastLineEnd + 1;
  linesWritten_ += static_cast<std::uint64_t>(
      std::count(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(kept), '\n'));
  if (kept < bytesWritten) {
    [[maybe_unused]] const int ignored =
        ftruncate(descriptor_, static_cast<off_t>(bytesWritten_ + kept));
  }
  bytesWritten_ += kept;
  buffered_ = 0;
  bufferedLines_ = 0;
}

bool TraceWriter::Close() {
  if (hashing_) {
    const auto write = Hashing::Writer(*this);
    if (hashing_->filling != nullptr) hashing_->jobs.Submit(write);
    hashing_->filling = nullptr;
    hashing_->jobs.Drain(write);
    hashing_.reset();
  }
  if (descriptor_ >= 0) {
    if (failure_ == 0) WriteBuffer();
    if (close(descriptor_) != 0 && failure_ == 0) failure_ = errno;
    descriptor_ = -1;
  }
  return failure_ == 0;
}

std::string TraceWriter::FailureReason() const {
  return failure_ == 0 ? std::string() : std::generic_category().message(failure_);
}

}  // namespace host
