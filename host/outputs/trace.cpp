#include "host/outputs/private/trace.h"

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

constexpr std::size_t kOutputBufferBytes = std::size_t{1} << 20;
// The longest line: 20 + 2 + 6 + 6 + 8 + 8 + 8 + 6 + 16 characters, 8 blanks and "\n".
constexpr std::size_t kLongestLine = 96;

// The frames copied aside at once, at most: the ring of the hashers' jobs, or the one job the
// program's thread fills alone. 2 MB, made before the program's thread starts, which a system
// short of memory still has room for.
constexpr std::size_t kMostFramesAside = 32;

int FormatInto(char* out, std::size_t size, const runtime::PassReport& pass, std::uint64_t frame) {
  return std::snprintf(out, size,
                       "%" PRIu64 " %02" PRIx8 " %" PRId16 " %" PRId16 " %08" PRIx32 " %08" PRIx32
                       " %08" PRIx32 " %" PRId16 " %016" PRIx64 "\n",
                       pass.pass, pass.port, pass.turn, pass.move,
                       std::bit_cast<std::uint32_t>(pass.x), std::bit_cast<std::uint32_t>(pass.y),
                       std::bit_cast<std::uint32_t>(pass.angle), pass.bobPhase, frame);
}

}  // namespace

std::string FormatTraceLine(const runtime::PassReport& pass, std::uint64_t frame) {
  char line[kLongestLine];
  const int length = FormatInto(line, sizeof line, pass, frame);
  return std::string(line, static_cast<std::size_t>(length));
}

// The lines and frames of a few passes in a row, hashed together on a worker (on the program's
// thread where there is none).
struct TraceWriter::Hashing {
  struct Frame {
    std::array<std::uint8_t, pc::kDisplayBytes> pixels;
    runtime::PassReport pass;  // its digest worked out here where it came without one
  };
  struct Job {
    Frame* frames = nullptr;  // framesPerJob of the pool's, given at the slot's first use
    std::size_t count = 0;
  };
  // The frames a job takes: as many as this processor hashes together at its fastest, as far
  // as the frames aside allow (the hashers' ring holds two jobs or more). Each hasher has two
  // jobs' slots, so the hashers are as many as the frames aside then allow.
  static std::size_t FramesPerJob(unsigned hashers) {
    return std::min(base::FramesBestHashedTogether(),
                    hashers == 0 ? kMostFramesAside : kMostFramesAside / 2);
  }
  static unsigned HashersAllowed(unsigned hashers) {
    const auto most = static_cast<unsigned>(kMostFramesAside / (2 * FramesPerJob(hashers)));
    return std::min({hashers, kMostHashers, most});
  }
  explicit Hashing(unsigned hashers)
      : framesPerJob(FramesPerJob(hashers)),
        jobs(HashersAllowed(hashers), &Hash),
        pool(new Frame[jobs.Slots() * framesPerJob]) {}
  static void Hash(Job& job) {
    std::array<const std::uint8_t*, base::kMostFramesHashedTogether> pixels;
    std::array<std::uint64_t, base::kMostFramesHashedTogether> hashes;
    std::array<runtime::PassReport*, base::kMostFramesHashedTogether> unhashed;
    std::size_t count = 0;
    for (std::size_t i = 0; i < job.count; ++i) {
      if (job.frames[i].pass.hasDigest) continue;
      pixels[count] = job.frames[i].pixels.data();
      unhashed[count++] = &job.frames[i].pass;
    }
    base::Fnv1a64Each(std::span(pixels).first(count), pc::kDisplayBytes, hashes);
    for (std::size_t i = 0; i < count; ++i) unhashed[i]->digest = hashes[i];
  }
  // What writes a hashed job's lines, in order.
  static auto Writer(TraceWriter& writer) {
    return [&writer](const Job& hashed) {
      for (std::size_t i = 0; i < hashed.count; ++i) {
        writer.WriteLine(hashed.frames[i].pass, hashed.frames[i].pass.digest);
      }
    };
  }
  // The job the next passes go into, its frames given from the pool the first time its slot
  // comes round.
  Job& StartJob(TraceWriter& writer) {
    Job& job = jobs.Next(Writer(writer));
    if (job.frames == nullptr) job.frames = pool.get() + framesPerJob * jobsGivenFrames++;
    job.count = 0;
    return job;
  }

  const std::size_t framesPerJob;
  base::OrderedWork<Job> jobs;
  std::unique_ptr<Frame[]> pool;  // default-initialised: each frame is written before it is read
  std::size_t jobsGivenFrames = 0;
  Job* filling = nullptr;  // the job the next passes go into, not yet submitted
};

unsigned TraceWriter::DefaultHashers() {
  return DefaultWorkers(kMostHashers);
}

TraceWriter::TraceWriter(int descriptor, unsigned hashers)
    : descriptor_(descriptor), buffer_(new char[kOutputBufferBytes]) {
  // Without the memory for the frames of the hashers (or of the one job the program's thread
  // fills alone), each frame is hashed as it comes.
  try {
    hashing_ = std::make_unique<Hashing>(hashers);
  } catch (const std::bad_alloc&) {
    hashing_.reset();
  }
}

TraceWriter::~TraceWriter() {
  Close();
}

void TraceWriter::PassComposed(const runtime::PassReport& pass, const pc::DisplayView& display) {
  if (descriptor_ < 0 || failure_ != 0) return;
  if (pass.hasDigest && !LinesBeingHashed()) {
    WriteLine(pass, pass.digest);
    return;
  }
  if (hashing_) {
    const auto write = Hashing::Writer(*this);
    if (hashing_->filling == nullptr) hashing_->filling = &hashing_->StartJob(*this);
    Hashing::Job& job = *hashing_->filling;
    Hashing::Frame& frame = job.frames[job.count++];
    frame.pass = pass;
    if (!pass.hasDigest) display.CopyPixelsHeldStill(frame.pixels);
    if (job.count == hashing_->framesPerJob) {
      hashing_->filling = nullptr;
      hashing_->jobs.Submit(write);
    }
    return;
  }
  std::array<std::uint8_t, pc::kDisplayBytes> pixels;
  display.CopyPixelsHeldStill(pixels);
  WriteLine(pass, Fnv1a64(pixels));
}

// Not a mere question: finished jobs are handed back first, which writes their lines, so that a
// true answer means some are really still out. A job being filled counts as well.
bool TraceWriter::LinesBeingHashed() {
  if (!hashing_) return false;
  if (hashing_->filling != nullptr) return true;
  hashing_->jobs.HandBackDone(Hashing::Writer(*this));
  return hashing_->jobs.InFlight();
}

void TraceWriter::WriteLine(const runtime::PassReport& pass, std::uint64_t frame) {
  if (failure_ != 0) return;
  if (kOutputBufferBytes - buffered_ < kLongestLine) WriteBuffer();
  if (failure_ != 0) return;
  const int length = FormatInto(buffer_.get() + buffered_, kLongestLine, pass, frame);
  buffered_ += static_cast<std::size_t>(length);
  ++bufferedLines_;
}

void TraceWriter::WriteBuffer() {
  if (const Written written = WriteAll(descriptor_, buffer_.get(), buffered_); !written) {
    Fail(written.error, written.bytes);
    return;
  }
  linesWritten_ += bufferedLines_;
  buffered_ = 0;
  bufferedLines_ = 0;
}

// The buffer holds whole lines, so the file is cut back to the last line end that the failed
// write got out (a pipe or a device cannot be cut back: what went there is gone). It is cut
// where the writing stopped, less the part line: a trace on standard output's file starts
// after what was printed there.
void TraceWriter::Fail(int number, std::size_t bytesWritten) {
  failure_ = number;
  const std::string_view written(buffer_.get(), bytesWritten);
  const std::size_t lastLineEnd = written.rfind('\n');
  const std::size_t kept = lastLineEnd == std::string_view::npos ? 0 : lastLineEnd + 1;
  linesWritten_ += static_cast<std::uint64_t>(
      std::count(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(kept), '\n'));
  if (const off_t end = lseek(descriptor_, 0, SEEK_CUR); kept < bytesWritten && end >= 0) {
    [[maybe_unused]] const int ignored =
        ftruncate(descriptor_, end - static_cast<off_t>(bytesWritten - kept));
  }
  buffered_ = 0;
  bufferedLines_ = 0;
}

// The order matters: the job partly filled is submitted, Drain writes the lines of all jobs into
// the buffer, and only then is the buffer written and the descriptor closed. A second call finds
// nothing left to do and returns the same result.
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
    // A failed close counts as a failure too, but does not replace an earlier reason.
    if (close(descriptor_) != 0 && failure_ == 0) failure_ = errno;
    descriptor_ = -1;
  }
  return failure_ == 0;
}

std::string TraceWriter::FailureReason() const {
  return failure_ == 0 ? std::string() : std::generic_category().message(failure_);
}

}  // namespace host
