// The window that shows the emulated display: 320 x 200 indices through the colour table,
// fitted to the window by one of the ways of scaling (host/scaling.h) with black around it,
// presented on the display's vertical sync where the driver offers it.
#pragma once

#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>

#include "host/run/failure.h"
#include "host/window/window_options.h"
#include "pc/display_view.h"

namespace host {

class SdlDisplay {
 public:
  // Needs SDL's video subsystem; fails when no window can be made.
  static Result<std::unique_ptr<SdlDisplay>> Open(const WindowOptions& options);
  ~SdlDisplay();
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  // Copies display memory as the program is writing it: a frame may show half of one picture
  // and half of the next, as on the real adapter. With vertical sync this waits for it.
  void Present(const pc::DisplayView& display);
  void ToggleFullscreen();
  void SetTitle(const std::string& title);

  // Whether Present waits for the display's vertical sync.
  bool SyncsToDisplay() const { return syncsToDisplay_; }
  // The display's refresh period, or 1/70 s when the display does not say.
  std::chrono::duration<double> RefreshPeriod() const;

 private:
  SdlDisplay(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* screen, Scaling scaling);
  void Upload(const pc::DisplayView& display);
  // The sharp enlargement's texture at `size`, made anew when the size changes.
  SDL_Texture* Enlargement(PixelSize size);

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* screen_;
  SDL_Texture* enlarged_ = nullptr;
  PixelSize enlargedSize_;
  Scaling scaling_;
  int largestTexture_ = 0;
  bool syncsToDisplay_ = false;
  std::string title_;
};

}  // namespace host
