#include "host/window/private/sdl_display.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "host/picture/true_colour.h"
#include "host/window/private/display_toggles.h"
#include "host/window/private/window_icon.h"
#include "pc/font.h"

namespace host {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000;
constexpr PixelSize kSmallestWindow{320, 240};
constexpr double kUnknownRefreshRate = 70.0;
// The hints' text: the font's 8 x 8 cells, lines 10 font pixels apart, in a box with a margin
// of 4, the box dark and a little see-through. Beside the rate the box continues the rate's own
// band: as tall as its line of text, a blank cell at each end as the rate has, and in the
// band's colour, read from the picture.
constexpr int kHintLineHeight = pc::kGlyphSize + 2;
constexpr int kHintMargin = 4;
// Alpha 0xD0 is 208 of 255, so about 18% of the picture shows through the box when the hint is at
// full opacity.
constexpr std::uint32_t kHintBox = 0xD0101010;
constexpr std::uint32_t kHintInk = 0xFFFFFFFF;
// The middle hint is the whole multiple of the font nearest to 70% of the picture's width; the
// one beside the rate is at the screen's scale, as the rate is. Neither is wider than the
// picture.
constexpr int kMiddleHintPercentOfWidth = 70;

// Packs a colour as ARGB8888, the format of the textures made here: red 255, green 128, blue 0
// becomes 0xFFFF8000.
std::uint32_t ToArgb(TrueColour shown) {
  return kOpaque | static_cast<std::uint32_t>(shown.red) << 16 |
         static_cast<std::uint32_t>(shown.green) << 8 | shown.blue;
}

// Call this straight after the SDL call that failed, since SDL keeps one error text and a later
// call may replace it.
std::string SdlFailure(const char* what) {
  return std::string(what) + ": " + SDL_GetError();
}

std::optional<PixelSize> UsableArea(int display) {
  SDL_Rect area{};
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0 || area.w <= 0 ||
      area.h <= 0) {
    return std::nullopt;
  }
  return PixelSize{area.w, area.h};
}

// Presented on the vertical sync where the driver can, on any renderer else.
SDL_Renderer* CreateRenderer(SDL_Window* window) {
  // The first renderer that can be made wins. Flags of 0 leave the choice to SDL, and the software
  // renderer is the last resort.
  for (const Uint32 flags :
       {Uint32{SDL_RENDERER_PRESENTVSYNC}, Uint32{0}, Uint32{SDL_RENDERER_SOFTWARE}}) {
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, flags)) return renderer;
  }
  return nullptr;
}

SDL_Rect ToSdl(const PixelRectangle& rectangle) {
  return {rectangle.x, rectangle.y, rectangle.width, rectangle.height};
}

// The installed icon's picture, as the window manager shows it in task bars and switchers.
void SetIcon(SDL_Window* window) {
  const IconPicture icon = WindowIcon();
  // The surface borrows the icon's bytes instead of copying them; SDL's parameter is not const,
  // hence the cast. Rows are packed at three bytes a pixel, so the pitch is 3 * width.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgb), icon.width,
                                         icon.height, 24, 3 * icon.width, SDL_PIXELFORMAT_RGB24);
  if (surface == nullptr) return;  // the window manager's own icon will do
  SDL_SetWindowIcon(window, surface);
  // SDL keeps its own copy of the icon, so the surface can go at once.
  SDL_FreeSurface(surface);
}

}  // namespace

Result<std::unique_ptr<SdlDisplay>> SdlDisplay::Open(const WindowOptions& options) {
  const PixelSize size = options.size ? *options.size : DefaultWindow(UsableArea(0));
  // Hidden and untitled until the renderer exists: creating the renderer may replace the
  // window by a new one, and nobody should find or see the one that goes away.
  SDL_Window* window =
      SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    return Failure{SdlFailure("cannot open a window")};
  }
  SDL_Renderer* renderer = CreateRenderer(window);
  if (renderer == nullptr) {
    const Failure failure{SdlFailure("cannot draw in the window")};
    SDL_DestroyWindow(window);
    return failure;
  }
  // After the renderer: a window it makes anew keeps no minimum its old one had.
  SDL_SetWindowMinimumSize(window, kSmallestWindow.width, kSmallestWindow.height);
  SDL_Texture* screen =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                        pc::kScreenWidth, pc::kScreenHeight);
  if (screen == nullptr) {
    const Failure failure{SdlFailure("cannot make the screen texture")};
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    return failure;
  }
  std::unique_ptr<SdlDisplay> display(new SdlDisplay(window, renderer, screen, options.scaling));
  display->SetTitle("mazewalk");
  SetIcon(window);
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
    // The smaller of the two limits serves for both sides, so one number is enough for the layout.
    // If the renderer gives no information, this stays 0 and the fallback below applies.
    largestTexture_ = std::min(info.max_texture_width, info.max_texture_height);
    syncsToDisplay_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }
  // Drivers that do not say have no limit we know of.
  if (largestTexture_ <= 0) largestTexture_ = 1 << 14;
}

SdlDisplay::~SdlDisplay() {
  for (const HintText& text : hintTexts_) {
    if (text.texture != nullptr) SDL_DestroyTexture(text.texture);
  }
  if (sharpTexture_ != nullptr) SDL_DestroyTexture(sharpTexture_);
  SDL_DestroyTexture(screen_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

void SdlDisplay::Upload(const DisplaySnapshot& screen) {
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(screen_, nullptr, &locked, &pitch) != 0) return;
  // Each colour is converted once for the table, so the loop over the pixels is a plain lookup.
  std::array<std::uint32_t, pc::kDacEntries> argb{};
  for (std::size_t index = 0; index < argb.size(); ++index)
    argb[index] = ToArgb(ToTrueColour(screen.colours[index]));
  for (int row = 0; row < pc::kScreenHeight; ++row) {
    // The pitch is in bytes and may exceed the width of a row, so the offset is added before the
    // cast to 32-bit pixels.
    auto* line = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked) + row * pitch);
    for (int column = 0; column < pc::kScreenWidth; ++column) {
      line[column] = argb[screen.pixels[static_cast<std::size_t>(row * pc::kScreenWidth + column)]];
    }
  }
  SDL_UnlockTexture(screen_);
}

// Sharp scaling: the picture made at its size by the processor (SharpPicture), and copied to
// the window as it is; a software renderer's own enlargement and linear step over a large
// window cost it several times more.
SDL_Texture* SdlDisplay::UploadSharp(const DisplaySnapshot& screen, PixelSize size) {
  if (size.width > SharpPicture::kLongestSide || size.height > SharpPicture::kLongestSide) {
    return nullptr;  // shown by nearest instead
  }
  // The texture and sharpPicture_ change together, and the picture's size stands for the
  // texture's. If making the texture fails, the null pointer makes the next call try again, even
  // at the same size.
  if (sharpTexture_ == nullptr || sharpPicture_.Size() != size) {
    if (sharpTexture_ != nullptr) SDL_DestroyTexture(sharpTexture_);
    sharpTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, size.width, size.height);
    if (sharpTexture_ == nullptr) return nullptr;
    SDL_SetTextureScaleMode(sharpTexture_, SDL_ScaleModeNearest);
    sharpPicture_ = SharpPicture(size);
  }
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(sharpTexture_, nullptr, &locked, &pitch) != 0) return nullptr;
  std::array<TrueColour, pc::kDacEntries> colours{};
  for (std::size_t index = 0; index < colours.size(); ++index)
    colours[index] = ToTrueColour(screen.colours[index]);
  // Draw hands over one finished row at a time, which goes straight into the locked texture
  // without a whole true-colour picture in between.
  sharpPicture_.Draw(screen.pixels.data(), colours, [&](int y, const TrueColour* row) {
    auto* line = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked) + y * pitch);
    for (int x = 0; x < size.width; ++x) line[x] = ToArgb(row[x]);
  });
  SDL_UnlockTexture(sharpTexture_);
  return sharpTexture_;
}

SDL_Texture* SdlDisplay::HintTexture(HintText& text, const std::vector<std::string>& lines,
                                     const HintFrame& frame) {
  if (text.texture != nullptr && text.lines == lines && text.frame == frame) return text.texture;
  if (text.texture != nullptr) SDL_DestroyTexture(text.texture);
  text.texture = nullptr;
  text.lines = lines;
  text.frame = frame;
  std::size_t columns = 0;
  for (const std::string& line : lines) columns = std::max(columns, line.size());
  const int rows = static_cast<int>(lines.size());
  text.size = {static_cast<int>(columns) * pc::kGlyphSize + 2 * frame.across,
               rows * kHintLineHeight - (kHintLineHeight - pc::kGlyphSize) + 2 * frame.down};
  std::vector<std::uint32_t> pixels(
      static_cast<std::size_t>(text.size.width) * static_cast<std::size_t>(text.size.height),
      frame.box);
  for (int row = 0; row < rows; ++row) {
    const std::string& line = lines[static_cast<std::size_t>(row)];
    for (std::size_t column = 0; column < line.size(); ++column) {
      const pc::Glyph& glyph = pc::GlyphOf(static_cast<unsigned char>(line[column]));
      for (int y = 0; y < pc::kGlyphSize; ++y) {
        for (int x = 0; x < pc::kGlyphSize; ++x) {
          if ((glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) == 0) continue;
          const int left = frame.across + static_cast<int>(column) * pc::kGlyphSize + x;
          const int top = frame.down + row * kHintLineHeight + y;
          pixels[static_cast<std::size_t>(top * text.size.width + left)] = kHintInk;
        }
      }
    }
  }
  text.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                   text.size.width, text.size.height);
  if (text.texture == nullptr) return nullptr;
  SDL_UpdateTexture(text.texture, nullptr, pixels.data(),
                    text.size.width * static_cast<int>(sizeof(std::uint32_t)));
  SDL_SetTextureBlendMode(text.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(text.texture, SDL_ScaleModeNearest);
  return text.texture;
}

void SdlDisplay::DrawHint(const Hint& hint, const SDL_Rect& picture, std::uint32_t rateBand) {
  const bool middle = hint.place == HintPlace::Middle;
  HintText& text = hintTexts_[static_cast<std::size_t>(hint.place)];
  const HintFrame frame = hint.place == HintPlace::BesideTheRate
                              ? HintFrame{pc::kGlyphSize, 0, rateBand}
                          : middle ? HintFrame{kHintMargin, kHintMargin, kHintBox}
                                   : HintFrame{1, 1, kHintBox};
  SDL_Texture* texture = HintTexture(text, hint.lines, frame);
  if (texture == nullptr) return;
  const PixelSize size = text.size;
  const int wanted = picture.w * kMiddleHintPercentOfWidth / 100;
  int scale = middle ? (wanted + size.width / 2) / size.width : picture.w / pc::kScreenWidth;
  while (scale > 1 && size.width * scale > picture.w) --scale;
  scale = std::max(1, scale);
  const int width = size.width * scale;
  const int height = size.height * scale;
  SDL_Rect box{picture.x + picture.w - width, picture.y, width, height};  // beside the rate
  if (middle) {
    box = {picture.x + (picture.w - width) / 2, picture.y + (picture.h - height) / 2, width,
           height};
  } else if (hint.place == HintPlace::Bottom) {
    box = {picture.x, picture.y + picture.h - height, width, height};
  }
  SDL_SetTextureAlphaMod(texture,
                         static_cast<Uint8>(std::clamp(hint.opacity, 0.0, 1.0) * 255.0 + 0.5));
  SDL_RenderCopy(renderer_, texture, nullptr, &box);
}

void SdlDisplay::Present(const DisplaySnapshot& screen, const std::vector<Hint>& hints) {
  PixelSize output;
  if (SDL_GetRendererOutputSize(renderer_, &output.width, &output.height) != 0) return;
  const ScreenLayout layout = LayOutScreen(scaling_, output, largestTexture_);
  const SDL_Rect picture = ToSdl(layout.picture);
  SDL_Texture* shown = nullptr;
  if (scaling_ == Scaling::Sharp) {
    shown = UploadSharp(screen, {layout.picture.width, layout.picture.height});
  }
  if (shown == nullptr) {
    Upload(screen);
    shown = screen_;
  }
  // A picture that fills the output leaves no border to clear: with a software renderer each
  // pass over the window's pixels costs milliseconds.
  if (picture.x != 0 || picture.y != 0 || picture.w != output.width || picture.h != output.height) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_);
  }
  SDL_RenderCopy(renderer_, shown, nullptr, &picture);
  // The rate's band starts the picture's first line.
  const std::uint32_t rateBand = ToArgb(ToTrueColour(screen.colours[screen.pixels[0]]));
  for (const Hint& hint : hints) DrawHint(hint, picture, rateBand);
  SDL_RenderPresent(renderer_);
}

bool SdlDisplay::Fullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

bool SdlDisplay::ToggleFullscreen() {
  const bool fullscreen = !Fullscreen();
  SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  return fullscreen;
}

std::optional<PixelSize> SdlDisplay::StepWindowSize() {
  if (Fullscreen()) return std::nullopt;
  PixelSize current;
  SDL_GetWindowSize(window_, &current.width, &current.height);
  const int display = SDL_GetWindowDisplayIndex(window_);
  const PixelSize next = NextWindowSize(current, UsableArea(display));
  // Restored first: a maximised window keeps its size whatever it is asked.
  SDL_RestoreWindow(window_);
  SDL_SetWindowSize(window_, next.width, next.height);
  const auto centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(std::max(display, 0)));
  SDL_SetWindowPosition(window_, centred, centred);
  return next;
}

void SdlDisplay::SetTitle(const std::string& title) {
  // The event loop sets the title with every frame it considers; an unchanged one costs no call to
  // the window system.
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title_.c_str());
}

std::chrono::duration<double> SdlDisplay::RefreshPeriod() const {
  SDL_DisplayMode mode{};
  // SDL reports a rate of 0 when it is unspecified, which must not reach the division. A rate of
  // 60 gives about 16.7 ms.
  const bool known = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0;
  return std::chrono::duration<double>(1.0 / (known ? mode.refresh_rate : kUnknownRefreshRate));
}

}  // namespace host
