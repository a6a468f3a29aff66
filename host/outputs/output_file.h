// The files a run writes as streams (the trace, the recording, the figures, the capture), opened
// so that two runs never mix one: a regular file is locked for as long as its run holds it
// open, and emptied only once the lock is held, so a file in use by another run is refused as
// it is instead of being cut and written by both. Devices, FIFOs and sockets take anyone's
// writes (--trace /dev/null in two runs) and are not locked.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

#include "host/common/failure.h"

namespace host {

class OutputFile {
 public:
  // Opens `path` for writing, creating it if missing, and does not empty it yet. A regular file
  // locked by another run fails as "in use by another run".
  static Result<OutputFile> Open(const std::filesystem::path& path);
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) = delete;
  // Closes the file; one that Open created and nobody took is removed again.
  ~OutputFile();

  // Empties a regular file, for the run to write from its start.
  Result<void> Empty();
  // The descriptor, for a writer to own and close; the lock goes with it.
  int Release();

 private:
  OutputFile(std::filesystem::path path, int descriptor, bool regular, bool created)
      : path_(std::move(path)), descriptor_(descriptor), regular_(regular), created_(created) {}

  std::filesystem::path path_;
  int descriptor_ = -1;
  bool regular_ = false;
  bool created_ = false;
};

// Open and Empty at once, for a writer on its own: the descriptor.
Result<int> CreateOutputFile(const std::filesystem::path& path);

// `descriptor` as a stream, which then owns it; where none can be made the descriptor is closed
// and the failure is "REFUSAL: REASON".
Result<std::FILE*> OpenStream(int descriptor, const std::string& refusal);

// What WriteAll got out: all the bytes, or those before the write that failed, and its errno.
struct Written {
  std::size_t bytes = 0;
  int error = 0;  // 0 once all are written; EIO for a write that wrote nothing
  explicit operator bool() const { return error == 0; }
};

// Writes `size` bytes to `descriptor`, again where a signal interrupted a write.
Written WriteAll(int descriptor, const void* bytes, std::size_t size);

}  // namespace host
