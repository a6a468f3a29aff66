/*
 * Writes one text line for each composed pass: the walker's state followed by a hash of the
 * displayed pixels. PassComposed copies the pixels, hashes and formats them, and appends the line
 * to a large buffer. Close empties that buffer and tells whether anything failed since the file
 * was opened.
 */
#include "host/trace.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cinttypes>
#include <system_error>

namespace host {
namespace {

constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325;
constexpr std::uint64_t kFnvPrime = 0x100000001b3;
constexpr std::size_t kOutputBufferBytes = std::size_t{1} << 20;
// The longest line: 20 + 2 + 6 + 6 + 8 + 8 + 8 + 6 + 16 characters, 8 blanks and "\n".
constexpr std::size_t kLongestLine = 96;

int FormatInto(char* out, std::size_t size, const TraceFields& fields) {
  // x, y and angle are printed as raw 32-bit patterns, so nothing is rounded and a set top bit
  // shows as a leading 8 to f, not as a minus sign.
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
    // The xor comes before the multiplication, as FNV-1a requires; the product wraps modulo 2^64,
    // and empty input gives the offset basis.
    hash ^= byte;
    hash *= kFnvPrime;
  }
  return hash;
}

std::string FormatTraceLine(const TraceFields& fields) {
  // The longest line is 89 characters, 90 with the terminating NUL, so snprintf never cuts one
  // short.
  char line[kLongestLine];
  const int length = FormatInto(line, sizeof line, fields);
  return std::string(line, static_cast<std::size_t>(length));
}

TraceWriter::TraceWriter(const std::filesystem::path& path)
    : file_(std::fopen(path.c_str(), "w")), buffer_(new char[kOutputBufferBytes]) {
  if (file_ == nullptr) {
    throw std::system_error(errno, std::generic_category(), path.string() + ": cannot create");
  }
  // This must precede the first write, and the buffer must outlive the open file: the destructor
  // closes the file before the members are freed.
  std::setvbuf(file_, buffer_.get(), _IOFBF, kOutputBufferBytes);
}

TraceWriter::~TraceWriter() {
  Close();
}

void TraceWriter::PassComposed(const runtime::PassReport& pass, const pc::DisplayView& display) {
  std::array<std::uint8_t, pc::kDisplayBytes> pixels;
  display.CopyPixels(pixels);
  const TraceFields fields{pass.pass, pass.port,  pass.turn,     pass.move,      pass.x,
                           pass.y,    pass.angle, pass.bobPhase, Fnv1a64(pixels)};
  char line[kLongestLine];
  const int length = FormatInto(line, sizeof line, fields);
  if (file_ != nullptr && std::fwrite(line, 1, static_cast<std::size_t>(length), file_) !=
                              static_cast<std::size_t>(length)) {
    failed_ = true;
  }
}

bool TraceWriter::Close() {
  if (file_ != nullptr) {
    // Buffered lines may reach the disk only here, so a full disk can first show now. The stream
    // is gone even on failure, hence the null below, which makes a second call harmless.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
  }
  return !failed_;
}

}  // namespace host
