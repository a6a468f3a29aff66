/*
 * Draws the emulated screen in an SDL window. Open builds window, renderer and texture in that
 * order, undoing the earlier ones when a later one fails, and hands all three to one object that
 * destroys them. Present then turns colour indices into ARGB pixels in the texture, and the
 * renderer stretches that texture over the logical area.
 */
#include "host/sdl_display.h"

#include <array>
#include <cstdint>

#include "host/true_colour.h"

namespace host {
namespace {

// Three times the logical area on both axes, so the first window has no bars: a screen pixel
// covers 3 columns and, with 200 rows stretched over 720, 3.6 rows on average.
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;
// 320 x 200 shown as 4:3: a logical 320 x 240 area that SDL scales and letterboxes.
constexpr int kLogicalWidth = 320;
constexpr int kLogicalHeight = 240;
constexpr std::uint32_t kOpaque = 0xFF000000;
constexpr std::uint32_t kOpaqueBlack = kOpaque;

// The layout must match the texture's ARGB8888 format: red 0xFF, green 0x80 and blue 0 give
// 0xFFFF8000.
std::uint32_t ToArgb(pc::DacColour colour) {
  const TrueColour shown = ToTrueColour(colour);
  return kOpaque | static_cast<std::uint32_t>(shown.red) << 16 |
         static_cast<std::uint32_t>(shown.green) << 8 | shown.blue;
}

// SDL keeps only its latest error, so call this before any clean-up that could replace the text.
std::string SdlFailure(const char* what) {
  return std::string(what) + ": " + SDL_GetError();
}

}  // namespace

std::unique_ptr<SdlDisplay> SdlDisplay::Open(std::string& error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour: sharp pixels
  // Hidden and untitled until the renderer exists: creating the renderer may replace the
  // window by a new one, and nobody should find or see the one that goes away.
  SDL_Window* window =
      SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultWidth,
                       kDefaultHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    error = SdlFailure("cannot open a window");
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, kLogicalWidth, kLogicalHeight);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  // With no flags SDL picks a renderer itself; drawing in software is the fallback where that
  // fails.
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) {
    error = SdlFailure("cannot draw in the window");
    SDL_DestroyWindow(window);
    return nullptr;
  }
  SDL_RenderSetLogicalSize(renderer, kLogicalWidth, kLogicalHeight);
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                        pc::kScreenWidth, pc::kScreenHeight);
  if (texture == nullptr) {
    error = SdlFailure("cannot make the screen texture");
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    return nullptr;
  }
  SDL_SetWindowTitle(window, "mazewalk");
  SDL_ShowWindow(window);
  return std::unique_ptr<SdlDisplay>(new SdlDisplay(window, renderer, texture));
}

SdlDisplay::~SdlDisplay() {
  SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

void SdlDisplay::Present(const pc::DisplayView& display) {
  void* locked = nullptr;
  int pitch = 0;
  // When the texture cannot be locked this frame is dropped, and the window keeps its last
  // picture.
  if (SDL_LockTexture(texture_, nullptr, &locked, &pitch) != 0) return;
  // The colour table is converted once a frame, which leaves one lookup for each of the 64,000
  // pixels.
  std::array<std::uint32_t, pc::kDacEntries> argb{};
  for (std::uint32_t index = 0; index < argb.size(); ++index)
    argb[index] = ToArgb(display.Colour(index));
  // Only the graphics mode is shown; before it and after it the screen is black.
  const bool graphics = display.VideoMode() == pc::kGraphicsMode;
  for (int row = 0; row < pc::kScreenHeight; ++row) {
    // The pitch is in bytes and may exceed the 1,280 a row of pixels needs, so rows are stepped in
    // bytes before the cast.
    auto* line = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked) + row * pitch);
    for (int column = 0; column < pc::kScreenWidth; ++column) {
      line[column] =
          graphics ? argb[display.Pixel(static_cast<std::size_t>(row * pc::kScreenWidth + column))]
                   : kOpaqueBlack;
    }
  }
  SDL_UnlockTexture(texture_);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  // Clearing also blackens the letterbox bars, which the copy below does not cover.
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlDisplay::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace host
