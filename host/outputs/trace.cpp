#include "host/outputs/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "host/run/processors.h"

namespace host {
namespace {

constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325;
constexpr std::uint64_t kFnvPrime = 0x100000001b3;
constexpr std::size_t kOutputBufferBytes = std::size_t{1} << 20;
// The longest line: 20 + 2 + 6 + 6 + 8 + 8 + 8 + 6 + 16 characters, 8 blanks and "\n".
constexpr std::size_t kLongestLine = 96;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as for any new file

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

std::uint64_t Fnv1a64(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = kFnvOffsetBasis;
  for (const std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= kFnvPrime;
  }
  return hash;
}

std::string FormatTraceLine(const TraceFields& fields) {
  char line[kLongestLine];
  const int length = FormatInto(line, sizeof line, fields);
  return std::string(line, static_cast<std::size_t>(length));
}

// The ring of frames in hashing. The program's thread copies a pass's frame into the slot of
// its sequence number and the hashers take the slots in order; the lines leave in order too, so
// the slot of sequence n is free again once line n - slots is written. Everything a slot holds
// is handed over under the mutex.
class TraceWriter::Hashing {
 public:
  explicit Hashing(unsigned hashers) : slots_(2 * static_cast<std::size_t>(hashers)) {
    for (unsigned i = 0; i < hashers; ++i) threads_.emplace_back([this] { Hash(); });
  }
  ~Hashing() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    submitted_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  Hashing(const Hashing&) = delete;
  Hashing& operator=(const Hashing&) = delete;

  // Waits while every slot is in flight, writing the oldest line through `write` first.
  template <typename Write>
  void Submit(const TraceFields& fields, const pc::DisplayView& display, Write&& write) {
    if (next_ - oldest_ == slots_.size()) WriteOldest(write, Wait::Yes);
    Slot& slot = slots_[next_ % slots_.size()];
    display.CopyPixelsHeldStill(slot.pixels);
    slot.fields = fields;
    {
      std::lock_guard lock(mutex_);
      slot.hashed = false;
      ++next_;
    }
    submitted_.notify_one();
    while (oldest_ < next_ && WriteOldest(write, Wait::No)) {
    }
  }

  // Every line still in flight, in order.
  template <typename Write>
  void Drain(Write&& write) {
    while (oldest_ < next_) WriteOldest(write, Wait::Yes);
  }

 private:
  struct Slot {
    std::array<std::uint8_t, pc::kDisplayBytes> pixels;
    TraceFields fields;
    bool hashed = false;
  };
  enum class Wait { No, Yes };

  template <typename Write>
  bool WriteOldest(Write& write, Wait wait) {
    Slot& slot = slots_[oldest_ % slots_.size()];
    {
      std::unique_lock lock(mutex_);
      if (wait == Wait::Yes) {
        hashed_.wait(lock, [&slot] { return slot.hashed; });
      } else if (!slot.hashed) {
        return false;
      }
    }
    write(slot.fields);
    ++oldest_;
    return true;
  }

  void Hash() {
    std::unique_lock lock(mutex_);
    while (true) {
      submitted_.wait(lock, [this] { return stopping_ || claimed_ < next_; });
      if (claimed_ == next_) return;  // stopping, and nothing left
      Slot& slot = slots_[claimed_++ % slots_.size()];
      lock.unlock();
      const std::uint64_t frame = Fnv1a64(slot.pixels);
      lock.lock();
      slot.fields.frame = frame;
      slot.hashed = true;
      hashed_.notify_one();
    }
  }

  std::vector<Slot> slots_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable submitted_;
  std::condition_variable hashed_;
  std::uint64_t next_ = 0;     // the sequence number of the next frame submitted
  std::uint64_t claimed_ = 0;  // under the mutex: the next a hasher takes
  std::uint64_t oldest_ = 0;   // the program's thread: the next line to write
  bool stopping_ = false;
};

unsigned TraceWriter::DefaultHashers() {
#if defined(__EMSCRIPTEN__)
  return 0;  // a thread of its own would need a web worker started before the run
#else
  return std::min(ProcessorsAvailable() - 1, kMostHashers);
#endif
}

TraceWriter::TraceWriter(const std::filesystem::path& path, unsigned hashers)
    : descriptor_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode)),
      buffer_(new char[kOutputBufferBytes]) {
  if (descriptor_ < 0) {
    throw std::system_error(errno, std::generic_category(), path.string() + ": cannot create");
  }
  if (hashers > 0) hashing_ = std::make_unique<Hashing>(std::min(hashers, kMostHashers));
}

TraceWriter::~TraceWriter() {
  Close();
}

void TraceWriter::PassComposed(const runtime::PassReport& pass, const pc::DisplayView& display) {
  if (descriptor_ < 0 || failure_ != 0) return;
  TraceFields fields{pass.pass, pass.port,  pass.turn,     pass.move, pass.x,
                     pass.y,    pass.angle, pass.bobPhase, 0};
  if (hashing_) {
    hashing_->Submit(fields, display, [this](const TraceFields& hashed) { WriteLine(hashed); });
    return;
  }
  std::array<std::uint8_t, pc::kDisplayBytes> pixels;
  display.CopyPixelsHeldStill(pixels);
  fields.frame = Fnv1a64(pixels);
  WriteLine(fields);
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
  while (done < buffered_) {
    const ssize_t count = write(descriptor_, buffer_.get() + done, buffered_ - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      Fail(count < 0 ? errno : EIO, done);
      return;
    }
    done += static_cast<std::size_t>(count);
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
    hashing_->Drain([this](const TraceFields& hashed) { WriteLine(hashed); });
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
