// The window that shows the emulated display: 320 x 200 indices through the colour table,
// stretched to 4:3 with nearest-neighbour scaling and letterboxed inside a resizable window.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "pc/display_view.h"

namespace host {

class SdlDisplay {
 public:
  // Needs SDL's video subsystem; no value (and `error` set) when no window can be made.
  static std::unique_ptr<SdlDisplay> Open(std::string& error);
  ~SdlDisplay();
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  // Copies display memory as the program is writing it: a frame may show half of one picture
  // and half of the next, as on the real adapter.
  void Present(const pc::DisplayView& display);
  void ToggleFullscreen();

 private:
  SdlDisplay(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture)
      : window_(window), renderer_(renderer), texture_(texture) {}

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
};

}  // namespace host
