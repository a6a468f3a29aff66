#include "host/window/sdl_display.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "host/picture/true_colour.h"

namespace host {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000;
constexpr std::uint32_t kOpaqueBlack = kOpaque;
constexpr PixelSize kSmallestWindow{320, 240};
constexpr double kUnknownRefreshRate = 70.0;

std::uint32_t ToArgb(pc::DacColour colour) {
  const TrueColour shown = ToTrueColour(colour);
  return kOpaque | static_cast<std::uint32_t>(shown.red) << 16 |
         static_cast<std::uint32_t>(shown.green) << 8 | shown.blue;
}

std::string SdlFailure(const char* what) {
  return std::string(what) + ": " + SDL_GetError();
}

std::optional<PixelSize> UsableArea() {
  SDL_Rect area{};
  if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) return std::nullopt;
  return PixelSize{area.w, area.h};
}

// Presented on the vertical sync where the driver can, on any renderer else.
SDL_Renderer* CreateRenderer(SDL_Window* window) {
  for (const Uint32 flags :
       {Uint32{SDL_RENDERER_PRESENTVSYNC}, Uint32{0}, Uint32{SDL_RENDERER_SOFTWARE}}) {
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, flags)) return renderer;
  }
  return nullptr;
}

SDL_Rect ToSdl(const PixelRectangle& rectangle) {
  return {rectangle.x, rectangle.y, rectangle.width, rectangle.height};
}

}  // namespace

Result<std::unique_ptr<SdlDisplay>> SdlDisplay::Open(const WindowOptions& options) {
  const PixelSize size = options.size ? *options.size : DefaultWindow(UsableArea());
  // Hidden and untitled until the renderer exists: creating the renderer may replace the
  // window by a new one, and nobody should find or see the one that goes away.
  SDL_Window* window =
      SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    return Failure{SdlFailure("cannot open a window")};
  }
  SDL_SetWindowMinimumSize(window, kSmallestWindow.width, kSmallestWindow.height);
  SDL_Renderer* renderer = CreateRenderer(window);
  if (renderer == nullptr) {
    const Failure failure{SdlFailure("cannot draw in the window")};
    SDL_DestroyWindow(window);
    return failure;
  }
  SDL_Texture* screen =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                        pc::kScreenWidth, pc::kScreenHeight);
  if (screen == nullptr) {
    const Failure failure{SdlFailure("cannot make the screen texture")};
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    return failure;
  }
  // Without render targets there is no enlargement to smooth: sharp falls back to nearest.
  const Scaling scaling = options.scaling == Scaling::Sharp && !SDL_RenderTargetSupported(renderer)
                              ? Scaling::Nearest
                              : options.scaling;
  std::unique_ptr<SdlDisplay> display(new SdlDisplay(window, renderer, screen, scaling));
  display->SetTitle("mazewalk");
  SDL_ShowWindow(window);
  if (options.fullscreen) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  return display;
}

SdlDisplay::SdlDisplay(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* screen,
                       Scaling scaling)
    : window_(window), renderer_(renderer), screen_(screen), scaling_(scaling) {
  SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    largestTexture_ = std::min(info.max_texture_width, info.max_texture_height);
    syncsToDisplay_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }
  // Drivers that do not say have no limit we know of.
  if (largestTexture_ <= 0) largestTexture_ = 1 << 14;
}

SdlDisplay::~SdlDisplay() {
  if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
  SDL_DestroyTexture(screen_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

void SdlDisplay::Upload(const pc::DisplayView& display) {
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(screen_, nullptr, &locked, &pitch) != 0) return;
  std::array<std::uint32_t, pc::kDacEntries> argb{};
  for (std::uint32_t index = 0; index < argb.size(); ++index)
    argb[index] = ToArgb(display.Colour(index));
  // Only the graphics mode is shown; before it and after it the screen is black.
  const bool graphics = display.VideoMode() == pc::kGraphicsMode;
  for (int row = 0; row < pc::kScreenHeight; ++row) {
    auto* line = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked) + row * pitch);
    for (int column = 0; column < pc::kScreenWidth; ++column) {
      line[column] =
          graphics ? argb[display.Pixel(static_cast<std::size_t>(row * pc::kScreenWidth + column))]
                   : kOpaqueBlack;
    }
  }
  SDL_UnlockTexture(screen_);
}

SDL_Texture* SdlDisplay::Enlargement(PixelSize size) {
  if (enlarged_ != nullptr && enlargedSize_ == size) return enlarged_;
  if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
  enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                size.width, size.height);
  enlargedSize_ = size;
  if (enlarged_ != nullptr) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
  return enlarged_;
}

void SdlDisplay::Present(const pc::DisplayView& display) {
  Upload(display);
  PixelSize output;
  if (SDL_GetRendererOutputSize(renderer_, &output.width, &output.height) != 0) return;
  const ScreenLayout layout = LayOutScreen(scaling_, output, largestTexture_);
  const SDL_Rect picture = ToSdl(layout.picture);
  SDL_Texture* shown = screen_;
  // Sharp: whole-factor enlargement by nearest neighbour, then one linear step to the picture.
  const bool enlarge = scaling_ == Scaling::Sharp &&
                       layout.enlarged != PixelSize{layout.picture.width, layout.picture.height};
  if (enlarge) {
    if (SDL_Texture* enlarged = Enlargement(layout.enlarged);
        enlarged != nullptr && SDL_SetRenderTarget(renderer_, enlarged) == 0) {
      SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      shown = enlarged;
    }
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, shown, nullptr, &picture);
  SDL_RenderPresent(renderer_);
}

void SdlDisplay::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlDisplay::SetTitle(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title_.c_str());
}

std::chrono::duration<double> SdlDisplay::RefreshPeriod() const {
  SDL_DisplayMode mode{};
  const bool known = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0;
  return std::chrono::duration<double>(1.0 / (known ? mode.refresh_rate : kUnknownRefreshRate));
}

}  // namespace host
