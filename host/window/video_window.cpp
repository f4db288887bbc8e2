#include "host/window/video_window.h"
#include "host/look/picture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/frame/logo_icon.h"
#include "host/window/x11_manager.h"

namespace host {

namespace {

// The widest and highest surface drawn. SDL's window surface of a window larger than this
// (which another program can make, up to 32767 a side) overflows its own size arithmetic.
constexpr int kLargestSurface = 16384;

bool Unset(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0';
}

// Whether an OpenGL renderer draws with one of Mesa's software rasterizers.
bool RastersInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return true;
  if (std::strcmp(info.name, "software") == 0) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (name == nullptr) return false;
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (std::strstr(name, software) != nullptr) return true;
  }
  return false;
}

// Whether this machine has a graphics device that OpenGL could draw with: a DRM node, or
// NVIDIA's own. Without one any OpenGL is a software rasterizer, and starting one only to find
// that out costs a tenth of a second and several threads before the first frame.
bool HasGraphicsDevice() {
  std::error_code ec;
  for (const char* node : {"/dev/dri", "/dev/nvidia0", "/dev/nvidiactl"}) {
    if (std::filesystem::exists(node, ec)) return true;
  }
  return false;
}

}  // namespace

SdlVideo::SdlVideo() {
  // Ctrl+C and termination are taken by the program itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The CPU scaler writes the window's pixels itself; SDL is not to route them through a
  // renderer of its own.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  X11WindowGuard::InstallErrorHandler();
  // The window's class (WM_CLASS, Wayland's app id) is the program's name as the menu entry
  // knows it, whatever file it runs from (korvid.exe), so that docks put the window with its
  // entry and icon. A class the user chose stays.
  ::setenv("SDL_VIDEO_X11_WMCLASS", "korvid", 0);
  ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", "korvid", 0);
  // Only a desktop's display will do: left to itself SDL would fall back to drawing off screen,
  // and a show nobody sees would start.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string where;
  if (Unset("SDL_VIDEODRIVER")) {
    std::string drivers;
    if (!Unset("DISPLAY")) {
      drivers = "x11";
      where = std::string(" on X display ") + x11;
    }
    if (!Unset("WAYLAND_DISPLAY")) {
      drivers += drivers.empty() ? "wayland" : ",wayland";
      where +=
          (where.empty() ? " on Wayland display " : " or Wayland display ") + std::string(wayland);
    }
    if (drivers.empty()) {
      error_ = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
      return;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    ok_ = true;
    return;
  }
  error_ = "cannot open a window" + where + ": " + SDL_GetError();
}

SdlVideo::~SdlVideo() { SDL_Quit(); }

std::unique_ptr<VideoWindow> VideoWindow::Open(const WindowSettings& settings, std::string& error,
                                               std::string& notice) {
  std::unique_ptr<VideoWindow> w(new VideoWindow());
  w->scaling_ = settings.scaling;
  w->look_ = settings.look;
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) desktop.w = desktop.h = 0;
  int width = settings.width;
  int height = settings.height;
  if (width <= 0 || height <= 0) {
    ComfortableWindowSize(desktop.w, desktop.h, width, height);
  } else if (SDL_Rect usable{}; SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
                                FitWindowSize(usable.w, usable.h, width, height)) {
    // Only full screen covers the screen; a window keeps its title bar on it.
    notice = "--window " + settings.sizeGiven + " is larger than the screen's usable area, " +
             std::to_string(usable.w) + "x" + std::to_string(usable.h) + ": the window is " +
             std::to_string(width) + "x" + std::to_string(height);
  }
  // A renderer named in SDL_RENDER_DRIVER is the user's choice, kept whatever it is; OpenGL's
  // is our own, which draws every look.
  const bool chosen = !Unset("SDL_RENDER_DRIVER");
  const bool chosenGl = chosen && std::strcmp(std::getenv("SDL_RENDER_DRIVER"), "opengl") == 0;
  const auto makeWindow = [&](Uint32 flags) {
    w->window_.reset(SDL_CreateWindow(
        "korvid", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN | flags));
    if (!w->window_) {
      error = std::string("cannot open the window: ") + SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(w->window_.get(), 160, 120);
    w->SetIcon();
    return true;
  };
  bool drawsWithGl = false;
  if (chosenGl || (!chosen && HasGraphicsDevice())) {
    if (!makeWindow(SDL_WINDOW_OPENGL)) return nullptr;
    drawsWithGl = w->UseGl(chosenGl);
    // Without it the window is made again, for the CPU's pixels or SDL's renderers.
    if (!drawsWithGl) w->window_.reset();
  }
  if (!drawsWithGl && !makeWindow(0)) return nullptr;
  if (!drawsWithGl && (chosen || HasGraphicsDevice())) {
    w->renderer_.reset(SDL_CreateRenderer(
        w->window_.get(), -1,
        SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE));
  }
  if (w->renderer_ && !chosen && RastersInSoftware(w->renderer_.get())) {
    w->renderer_.reset();
  }
  if (!drawsWithGl && !w->renderer_ && SDL_GetWindowSurface(w->window_.get()) == nullptr) {
    // Neither a graphics card nor the window's own pixels: whatever renderer SDL has.
    w->renderer_.reset(SDL_CreateRenderer(w->window_.get(), -1, 0));
    if (!w->renderer_) {
      error = std::string("cannot draw in the window: ") + SDL_GetError();
      return nullptr;
    }
  }
  if (w->renderer_ && !w->UseRenderer(error)) return nullptr;
  // Only now: a renderer may have made the window again, for a visual it can draw with.
  w->guard_ = std::make_unique<X11WindowGuard>(w->window_.get());
  w->managed_ = HasWindowManager(w->window_.get());
  if (settings.fullScreen) w->SetFullScreen(true);
  SDL_ShowWindow(w->window_.get());
  w->Draw();
  return w;
}

VideoWindow::~VideoWindow() {
  glOverlay_.reset();
  gl_.reset();  // in its context, before the context and the window go
  if (glContext_ != nullptr) SDL_GL_DeleteContext(glContext_);
}

bool VideoWindow::UseGl(bool chosen) {
  // OpenGL ES 3.0 first (WebGL 2's own), then desktop OpenGL 3.3.
  for (const bool es : {true, false}) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    glContext_ = SDL_GL_CreateContext(window_.get());
    if (glContext_ == nullptr) continue;
    std::string error;
    const auto getProc = [](const char* name) { return SDL_GL_GetProcAddress(name); };
    gl_ = GlLook::Make(getProc, es, error);
    if (gl_) {
      glOverlay_ = GlOverlay::Make(getProc, es);  // without it, nothing over the picture
      break;
    }
    SDL_GL_DeleteContext(glContext_);
    glContext_ = nullptr;
  }
  if (gl_ && !chosen) {
    const std::string name = gl_->Renderer();
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
      if (name.find(software) != std::string::npos) {
        glOverlay_.reset();
        gl_.reset();
        break;
      }
    }
  }
  if (!gl_) {
    if (glContext_ != nullptr) SDL_GL_DeleteContext(glContext_);
    glContext_ = nullptr;
    return false;
  }
  SDL_GL_SetSwapInterval(1);
  maxTexture_ = gl_->MaxSize();
  return true;
}

void VideoWindow::DrawWithGl() {
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(window_.get(), &width, &height);
  if (width != outputWidth_ || height != outputHeight_) {
    outputWidth_ = width;
    outputHeight_ = height;
    layout_ = Layout(width, height, maxTexture_);
  }
  // The tables are made again only for another size or look.
  const std::array<int, 6> key = {last_ ? 1 : 0,  static_cast<int>(Drawn()), layout_.width,
                                  layout_.height, layout_.factorX,           layout_.factorY};
  if (key != glTables_) {
    glTables_ = key;
    gl_->SetTables(last_ ? LookTablesFor(look_, layout_.width, layout_.height, layout_.factorX,
                                         layout_.factorY)
                         : LookTables{});
  }
  gl_->Draw(outputWidth_, outputHeight_, layout_.x, layout_.y);
  if (glOverlay_) glOverlay_->Draw(overlay_, outputWidth_, outputHeight_);
  SDL_GL_SwapWindow(window_.get());
}

void VideoWindow::SetIcon() {
  // The logo stored at the end of the program's own file (korvid.exe), made small.
  const auto logo = LogoRegionOf("/proc/self/exe");
  if (!logo) return;
  const auto icon = IconFromLogo(*logo, 64);
  if (!icon) return;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon->rgba.data()), icon->size,
                                         icon->size, 32, icon->size * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window_.get(), surface);
  SDL_FreeSurface(surface);
}

SharpLayout VideoWindow::Layout(int width, int height, int maxTexture) const {
  return LayoutFor(scaling_, width, height, maxTexture);
}

bool VideoWindow::UseRenderer(std::string& error) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
    targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    const int limit = std::min(info.max_texture_width, info.max_texture_height);
    if (limit > 0) maxTexture_ = limit;
  }
  return MakePictureTexture(error);
}

bool VideoWindow::MakePictureTexture(std::string& error) {
  picture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, kPictureWidth, kPictureHeight));
  if (!picture_) {
    error = std::string("cannot make the picture's texture: ") + SDL_GetError();
    return false;
  }
  SDL_SetTextureScaleMode(picture_.get(), SDL_ScaleModeNearest);
  enlarged_.reset();
  if (last_) Upload();
  return true;
}

void VideoWindow::Upload() {
  uint32_t colours[256];
  DacToArgb(last_->dac.data(), colours);
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(picture_.get(), nullptr, &pixels, &pitch) != 0) return;
  const uint8_t* from = last_->picture.data();
  for (int y = 0; y < kPictureHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                            static_cast<ptrdiff_t>(y) * pitch);
    for (int x = 0; x < kPictureWidth; ++x) row[x] = colours[*from++];
  }
  SDL_UnlockTexture(picture_.get());
}

void VideoWindow::Draw() {
  overlayChanged_ = false;
  if (Lost()) return;
  // Neither SDL's surface nor an OpenGL drawable of a window larger than the largest surface
  // can be made (Mesa's software one fails as SDL's does): a part of it is drawn by the CPU.
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(window_.get(), &width, &height);
  // The OpenGL driver draws at the size the X server has now, which SDL learns only from the
  // events still to come.
  int serverWidth = 0;
  int serverHeight = 0;
  const bool oversized =
      width > kLargestSurface || height > kLargestSurface ||
      ((gl_ || renderer_) && X11WindowSize(window_.get(), serverWidth, serverHeight) &&
       (serverWidth > kLargestSurface || serverHeight > kLargestSurface));
  if (oversized) {
    DrawPart(std::max(width, serverWidth), std::max(height, serverHeight));
  } else if (gl_) {
    part_.reset();
    DrawWithGl();
  } else if (renderer_) {
    part_.reset();
    DrawWithRenderer();
  } else {
    DrawOnCpu();
  }
}

void VideoWindow::DrawWithRenderer() {
  SDL_Renderer* r = renderer_.get();
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(r, &width, &height);
  if (width != outputWidth_ || height != outputHeight_) {
    outputWidth_ = width;
    outputHeight_ = height;
    layout_ = Layout(width, height, maxTexture_);
    enlarged_.reset();
  }
  const SDL_Rect where{layout_.x, layout_.y, layout_.width, layout_.height};
  SDL_Texture* shown = picture_.get();
  if (last_ && targets_) {
    if (!enlarged_) {
      enlarged_.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                        kPictureWidth * layout_.factorX,
                                        kPictureHeight * layout_.factorY));
      if (enlarged_) SDL_SetTextureScaleMode(enlarged_.get(), SDL_ScaleModeLinear);
    }
    if (enlarged_ && SDL_SetRenderTarget(r, enlarged_.get()) == 0) {
      SDL_RenderCopy(r, picture_.get(), nullptr, nullptr);
      SDL_SetRenderTarget(r, nullptr);
      shown = enlarged_.get();
    }
  }
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  if (last_) SDL_RenderCopy(r, shown, nullptr, &where);
  DrawOverlayWithRenderer();
  SDL_RenderPresent(r);
}

void VideoWindow::DrawOverlayWithRenderer() {
  SDL_Renderer* r = renderer_.get();
  overlayTextures_.resize(overlay_.size());
  for (size_t i = 0; i < overlay_.size(); ++i) {
    const OverlayLayer& layer = overlay_[i];
    if (layer.width <= 0 || layer.height <= 0) continue;
    Texture& texture = overlayTextures_[i];
    int w = 0;
    int h = 0;
    if (!texture || SDL_QueryTexture(texture.get(), nullptr, nullptr, &w, &h) != 0 ||
        w != layer.width || h != layer.height) {
      texture.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      layer.width, layer.height));
      if (!texture) continue;
      SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    }
    SDL_UpdateTexture(texture.get(), nullptr, layer.pixels.data(), layer.width * 4);
    const SDL_Rect where{layer.x, layer.y, layer.width, layer.height};
    SDL_RenderCopy(r, texture.get(), nullptr, &where);
  }
}

void VideoWindow::ScaleInto(SDL_Surface* surface, bool vga) {
  uint32_t colours[256];
  DacToArgb(last_->dac.data(), colours);
  for (uint32_t& c : colours) {
    c = SDL_MapRGB(surface->format, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                   static_cast<Uint8>(c));
  }
  const ptrdiff_t pitch = surface->pitch / 4;
  auto* origin = static_cast<uint32_t*>(surface->pixels) + layout_.y * pitch + layout_.x;
  if (vga) {
    vga_.Draw(last_->picture.data(), colours, origin, pitch);
  } else {
    scaler_.Draw(last_->picture.data(), colours, origin, pitch);
  }
}

void VideoWindow::DrawOnCpu() {
  part_.reset();
  SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
  if (surface == nullptr || surface->format->BytesPerPixel != 4) return;
  // A surface SDL made anew (the window changed size) holds nothing of ours.
  const bool newSurface =
      surface != surface_ || surface->w != outputWidth_ || surface->h != outputHeight_;
  if (newSurface) {
    surface_ = surface;
    outputWidth_ = surface->w;
    outputHeight_ = surface->h;
    layout_ = Layout(outputWidth_, outputHeight_, 1 << 15);
    scaler_.Configure(layout_);
    if (Drawn() == Look::kVga) vga_.Configure(layout_.width, layout_.height);
  }
  const bool vga = Drawn() == Look::kVga;
  const bool newLook = vga != cpuVga_;
  if (newLook) {
    cpuVga_ = vga;
    if (vga && vga_.Width() != layout_.width) vga_.Configure(layout_.width, layout_.height);
    scaler_.Invalidate();
    vga_.Invalidate();
  }
  const bool whole = newSurface || newLook || !last_ || exposed_;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  changedRects_.clear();
  if (newSurface || newLook || !last_) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    underOverlay_.clear();  // all is drawn anew
  } else {
    // The scaler draws only what changed since its last drawing, which must be there again.
    RestoreUnderOverlay(surface);
  }
  if (last_) {
    ScaleInto(surface, vga);
    const auto send = [this](const auto& changed) {
      for (const auto& area : changed) {
        changedRects_.push_back({layout_.x + area.x, layout_.y + area.y, area.width, area.height});
      }
    };
    if (vga) {
      send(vga_.Changed());
    } else {
      send(scaler_.Changed());
    }
  }
  BlendOverlay(surface);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (whole) {
    SDL_UpdateWindowSurface(window_.get());
  } else if (!changedRects_.empty()) {
    // Only what changed goes to the display.
    SDL_UpdateWindowSurfaceRects(window_.get(), changedRects_.data(),
                                 static_cast<int>(changedRects_.size()));
  }
  exposed_ = false;
}

void VideoWindow::RestoreUnderOverlay(SDL_Surface* surface) {
  const ptrdiff_t pitch = surface->pitch / 4;
  auto* pixels = static_cast<uint32_t*>(surface->pixels);
  for (const Kept& kept : underOverlay_) {
    for (int row = 0; row < kept.area.h; ++row) {
      std::memcpy(pixels + (kept.area.y + row) * pitch + kept.area.x,
                  kept.pixels.data() + static_cast<ptrdiff_t>(row) * kept.area.w,
                  static_cast<size_t>(kept.area.w) * 4);
    }
    changedRects_.push_back(kept.area);
  }
  underOverlay_.clear();
}

void VideoWindow::BlendOverlay(SDL_Surface* surface) {
  if (overlay_.empty()) return;
  // The layers' words are 0xAARRGGBB; a surface with red and blue the other way round takes
  // them swapped, one with its colours elsewhere none.
  const bool swapped = surface->format->Rmask == 0x000000FFu;
  if (!swapped && surface->format->Rmask != 0x00FF0000u) return;
  const ptrdiff_t pitch = surface->pitch / 4;
  auto* pixels = static_cast<uint32_t*>(surface->pixels);
  std::vector<OverlayLayer> layers = overlay_;
  for (OverlayLayer& layer : layers) {
    const SDL_Rect bounds{0, 0, surface->w, surface->h};
    const SDL_Rect wanted{layer.x, layer.y, layer.width, layer.height};
    SDL_Rect area{};
    if (!SDL_IntersectRect(&bounds, &wanted, &area)) continue;
    Kept kept{area, std::vector<uint32_t>(static_cast<size_t>(area.w) * area.h)};
    for (int row = 0; row < area.h; ++row) {
      std::memcpy(kept.pixels.data() + static_cast<ptrdiff_t>(row) * area.w,
                  pixels + (area.y + row) * pitch + area.x, static_cast<size_t>(area.w) * 4);
    }
    underOverlay_.push_back(std::move(kept));
    changedRects_.push_back(area);
    if (swapped) {
      for (uint32_t& p : layer.pixels) {
        p = (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
      }
    }
  }
  BlendLayers(layers, pixels, pitch, surface->w, surface->h);
}

bool VideoWindow::SetOverlay(std::vector<OverlayLayer> layers) {
  if (layers == overlay_) return false;
  overlay_ = std::move(layers);
  overlayChanged_ = true;
  return true;
}

void VideoWindow::DrawOverlay() {
  if (!overlayChanged_) return;
  Draw();
}

void VideoWindow::ToPixels(int x, int y, int& px, int& py) const {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_.get(), &width, &height);
  px = width > 0 && outputWidth_ > 0 ? static_cast<int>(int64_t{x} * outputWidth_ / width) : x;
  py = height > 0 && outputHeight_ > 0 ? static_cast<int>(int64_t{y} * outputHeight_ / height) : y;
}

void VideoWindow::WantPointer(bool wanted) {
  if (wanted == pointerWanted_) return;
  pointerWanted_ = wanted;
  if (fullScreen_) SDL_ShowCursor(wanted ? SDL_ENABLE : SDL_DISABLE);
}

std::string VideoWindow::LookWord() const {
  const std::string chosen = LookName(look_);
  const Look drawn = Drawn();
  if (look_ == Look::kAuto) return chosen + (drawn == Look::kVga ? " (vga)" : " (sharp)");
  if (drawn != look_) return chosen + " (sharp here)";
  return chosen;
}

void VideoWindow::CycleLook() {
  look_ = NextLook(look_);
  Redraw();
}

std::string VideoWindow::DescribeLook() const {
  char perLine[64];
  std::snprintf(perLine, sizeof perLine, "%.2f screen pixels a scan line",
                layout_.height / static_cast<double>(kPictureHeight));
  const std::string said = std::string("look ") + LookName(look_);
  switch (look_) {
    case Look::kSharp: return said + ": sharp pixels";
    case Look::kAuto:
      return said +
             (Drawn() == Look::kVga ? ": the scan lines of a VGA monitor, at "
                                    : ": sharp pixels, at ") +
             perLine + " (lines from " + std::to_string(kLinesFromPixels) + ")";
    case Look::kVga:
      if (renderer_) return said + ": drawn sharp, by an SDL renderer, which has no other look";
      return said + (Drawn() == Look::kVga
                         ? std::string(": the scan lines of a VGA monitor, at ") + perLine
                         : std::string(": drawn sharp here, ") + perLine + " are too few for " +
                               "its lines (they need " + std::to_string(kLinesFromPixels) + ")");
  }
  return said;
}

ScreenView VideoWindow::View() const {
  ScreenView view;
  view.look = Drawn();
  view.layout = layout_;
  view.width = outputWidth_;
  view.height = outputHeight_;
  SDL_Rect all{0, 0, 0, 0};
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0) SDL_UnionRect(&all, &bounds, &all);
  }
  view.screenWidth = all.w;
  view.screenHeight = all.h;
  return view;
}

void VideoWindow::DrawPart(int width, int height) {
  if (!canvas_) canvas_ = std::make_unique<X11Canvas>(window_.get());
  if (!canvas_->Usable()) return;
  // At most what the screen can hold is drawn, in the middle of the window; the rest is black.
  SDL_Rect screen{0, 0, kLargestSurface, kLargestSurface};
  SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_.get())), &screen);
  const int partWidth = std::min({width, kLargestSurface, std::max(screen.w, kPictureWidth)});
  const int partHeight = std::min({height, kLargestSurface, std::max(screen.h, kPictureHeight)});
  const bool fresh = !part_ || part_->w != partWidth || part_->h != partHeight ||
                     width != outputWidth_ || height != outputHeight_;
  if (fresh) {
    part_.reset(
        SDL_CreateRGBSurfaceWithFormat(0, partWidth, partHeight, 32, SDL_PIXELFORMAT_RGB888));
    if (!part_) return;
    outputWidth_ = width;
    outputHeight_ = height;
    layout_ = Layout(partWidth, partHeight, 1 << 15);
    scaler_.Configure(layout_);
    SDL_FillRect(part_.get(), nullptr, 0);
    canvas_->Clear();
    surface_ = nullptr;  // SDL's own surface, when the window is small again, is drawn anew
    cpuVga_ = false;     // the part is drawn sharp; a look drawn again afterwards starts anew
  }
  if (last_) ScaleInto(part_.get(), false);
  const int x = (width - partWidth) / 2;
  const int y = (height - partHeight) / 2;
  changedRects_.clear();
  if (!fresh && last_ && !exposed_) {
    for (const auto& area : scaler_.Changed()) {
      changedRects_.push_back({layout_.x + area.x, layout_.y + area.y, area.width, area.height});
    }
    if (changedRects_.empty()) return;
  }
  canvas_->Put(part_.get(), x, y, changedRects_.data(), static_cast<int>(changedRects_.size()));
  exposed_ = false;
}

void VideoWindow::Show(std::unique_ptr<DisplayFrame>& frame) {
  if (Lost() || !frame) return;
  std::swap(last_, frame);
  if (gl_) gl_->SetFrame(last_->picture.data(), last_->dac.data());
  if (renderer_) Upload();
  Draw();
}

void VideoWindow::Redraw() {
  exposed_ = true;
  Draw();
}

void VideoWindow::Reset() {
  if (!renderer_) return;
  overlayTextures_.clear();
  std::string ignored;
  MakePictureTexture(ignored);
}

std::string VideoWindow::Describe() const {
  std::string how = gl_ ? "opengl" : "cpu";
  SDL_RendererInfo info{};
  if (renderer_ && SDL_GetRendererInfo(renderer_.get(), &info) == 0 && info.name != nullptr) {
    how = info.name;
  }
  return how + " " + std::to_string(outputWidth_) + "x" + std::to_string(outputHeight_);
}

void VideoWindow::SetFullScreen(bool on) {
  if (on == fullScreen_) return;
  fullScreen_ = on;
  SDL_Window* w = window_.get();
  if (managed_) {
    SDL_SetWindowFullscreen(w, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  } else if (on) {
    // Without a window manager SDL's full screen would only assume the screen's size while the
    // window kept its own: the window is moved and sized over the screen instead, and its size
    // comes back from the display server like any other.
    SDL_GetWindowPosition(w, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(w, &windowed_.w, &windowed_.h);
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w)), &screen) == 0) {
      SDL_SetWindowPosition(w, screen.x, screen.y);
      SDL_SetWindowSize(w, screen.w, screen.h);
    }
  } else {
    SDL_SetWindowSize(w, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(w, windowed_.x, windowed_.y);
  }
  SDL_ShowCursor(on && !pointerWanted_ ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace host
