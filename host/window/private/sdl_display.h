// The window that shows the emulated display: 320 x 200 indices through the colour table,
// fitted to the window by one of the ways of scaling (host/scaling.h) with black around it,
// presented on the display's vertical sync where the driver offers it.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/common/failure.h"
#include "host/picture/display_snapshot.h"
#include "host/picture/sharp_picture.h"
#include "host/window/private/hints.h"
#include "host/window/window_options.h"

namespace host {

class SdlDisplay {
 public:
  // Needs SDL's video subsystem; fails when no window can be made.
  static Result<std::unique_ptr<SdlDisplay>> Open(const WindowOptions& options);
  ~SdlDisplay();
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  // `screen`, display memory and its colours as the window shows them (black outside the
  // graphics mode). With vertical sync this waits for it. The hints are drawn over the picture
  // in the window only, at most one in each place.
  void Present(const DisplaySnapshot& screen, const std::vector<Hint>& hints = {});
  // Returns whether the window fills the screen now.
  bool ToggleFullscreen();
  bool Fullscreen() const;
  void SetTitle(const std::string& title);
  Scaling ShownScaling() const { return scaling_; }
  void SetScaling(Scaling scaling) { scaling_ = scaling; }
  // The next of the window's steps of size (display_toggles.h), centred on its display; none in
  // full screen, which keeps the screen's size.
  std::optional<PixelSize> StepWindowSize();

  // Whether Present waits for the display's vertical sync.
  bool SyncsToDisplay() const { return syncsToDisplay_; }
  // The display's refresh period, or 1/70 s when the display does not say.
  std::chrono::duration<double> RefreshPeriod() const;

 private:
  SdlDisplay(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* screen, Scaling scaling);
  void Upload(const DisplaySnapshot& screen);
  // The sharp enlargement's texture at `size`, made anew when the size changes.
  SDL_Texture* UploadSharp(const DisplaySnapshot& screen, PixelSize size);
  // A hint's text in the console's font, white on a dark box with a margin around it, one
  // texel a font pixel; made anew when the text changes.
  // A hint's box: its margins across and down, in font pixels, and its colour (ARGB).
  struct HintFrame {
    int across = 0;
    int down = 0;
    std::uint32_t box = 0;
    friend bool operator==(const HintFrame&, const HintFrame&) = default;
  };
  struct HintText {
    SDL_Texture* texture = nullptr;
    std::vector<std::string> lines;
    HintFrame frame;
    PixelSize size;
  };
  void DrawHint(const Hint& hint, const SDL_Rect& picture, std::uint32_t rateBand);
  SDL_Texture* HintTexture(HintText& text, const std::vector<std::string>& lines,
                           const HintFrame& frame);

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* screen_;
  SDL_Texture* sharpTexture_ = nullptr;
  SharpPicture sharpPicture_{{0, 0}};
  Scaling scaling_;
  std::array<HintText, kHintPlaces> hintTexts_;
  int largestTexture_ = 0;
  bool syncsToDisplay_ = false;
  std::string title_;
};

}  // namespace host
