// The image files of a build without libpng and giflib (WebAssembly): the command line refuses
// --screenshot and --capture there, so these are never reached; should they be, they fail as
// an output that cannot be written does.
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "host/outputs/png_file.h"
#include "host/outputs/private/gif_capture.h"

namespace host {

struct GifCapture::File {};

unsigned GifCapture::DefaultEncoders() {
  return 0;
}

Result<std::unique_ptr<GifCapture>> GifCapture::Create(const CaptureOptions&) {
  return Failure{"this build writes no GIF files: " + std::generic_category().message(ENOTSUP)};
}

Result<void> GifCapture::Start(int descriptor) {
  close(descriptor);
  return Failure{"this build writes no GIF files: " + std::generic_category().message(ENOTSUP)};
}

GifCapture::~GifCapture() = default;

void GifCapture::PassComposed(const runtime::PassReport&, const pc::DisplayView&) {}

bool GifCapture::Close() {
  return false;
}

Result<void> WriteIndexedPng(const std::filesystem::path& path, const DisplaySnapshot&) {
  return Failure{path.string() + ": this build writes no PNG files"};
}

}  // namespace host
