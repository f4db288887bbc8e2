#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/look/look.h"
#include "host/look/look_gl.h"
#include "host/look/sharp_layout.h"
#include "host/look/sharp_scaler.h"
#include "host/window/frame_mailbox.h"
#include "host/window/gl_overlay.h"
#include "host/window/overlay_layer.h"
#include "host/window/screenshot.h"
#include "host/window/x11_canvas.h"
#include "host/window/x11_window_guard.h"

namespace host {

// SDL's video, started for the program's whole run. It fails where no window can be opened.
class SdlVideo {
 public:
  SdlVideo();
  ~SdlVideo();
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;

  bool Ok() const { return ok_; }
  // Why it failed, in one line.
  const std::string& Error() const { return error_; }

 private:
  bool ok_ = false;
  std::string error_;
};

// How the window starts and lays the picture out.
struct WindowSettings {
  bool fullScreen = false;
  int width = 0;  // 0: a comfortable size for the desktop
  int height = 0;
  std::string sizeGiven;  // as the user wrote it, for a message
  Scaling scaling = Scaling::kSharp;
  Look look = Look::kAuto;
};

// The window the show is seen in: the picture through the DAC, in the 4:3 shape of a VGA
// monitor, scaled sharply and letterboxed in black; resizable, with a full-screen toggle. The
// graphics card scales where there is one; where the only renderer is a software one (a
// virtual X server, a remote desktop) the CPU scaler draws into the window's own pixels, which
// costs a fraction of what a software renderer's general scaling does.
class VideoWindow {
 public:
  // Nothing, with the reason in error, when the window cannot be made. A size asked for that
  // the screen cannot hold is made to fit, and `notice` says so in a line.
  static std::unique_ptr<VideoWindow> Open(const WindowSettings& settings, std::string& error,
                                           std::string& notice);
  ~VideoWindow();
  VideoWindow(const VideoWindow&) = delete;
  VideoWindow& operator=(const VideoWindow&) = delete;

  // Puts a frame on screen (waiting for the monitor's refresh where the display syncs to it)
  // and keeps it, giving back in `frame` the one it kept before (or nothing): no copy is made.
  void Show(std::unique_ptr<DisplayFrame>& frame);
  // The frame on screen; nothing before the first.
  const DisplayFrame* Shown() const { return last_.get(); }
  // The last frame again, after the window changed size or was uncovered.
  void Redraw();
  // What is drawn over the picture from the next drawing on (the player's bar, messages); only
  // on screen, never in the frame or ScreenPixels. True when it is not what was there.
  bool SetOverlay(std::vector<OverlayLayer> layers);
  // Draws again with the overlay set, when it changed since the last drawing.
  void DrawOverlay();
  // Where the picture lies in the output, and the output's size in pixels.
  const SharpLayout& PictureLayout() const { return layout_; }
  int OutputWidth() const { return outputWidth_; }
  int OutputHeight() const { return outputHeight_; }
  // A point of the window (as mouse events give it) in the output's pixels.
  void ToPixels(int x, int y, int& px, int& py) const;
  bool FullScreen() const { return fullScreen_; }
  // The pointer stays visible in full screen while the player's bar is shown.
  void WantPointer(bool wanted);
  // The look chosen, and how it is drawn here when that is another: "auto (vga)", "vga (sharp
  // here)".
  std::string LookWord() const;
  Look LookChosen() const { return look_; }
  // After the renderer lost its textures.
  void Reset();
  void ToggleFullScreen() { SetFullScreen(!fullScreen_); }
  void SetFullScreen(bool on);
  Uint32 Id() const { return SDL_GetWindowID(window_.get()); }
  // How it draws and the size drawn, for measurements: "opengl 1152x864".
  std::string Describe() const;
  // The next look (auto, sharp, vga), drawn at once.
  void CycleLook();
  // The look chosen and the one drawn at this size, in one line: "look vga: ...".
  std::string DescribeLook() const;
  // Whether the look chosen is drawn as another at this size (vga where lines cannot show).
  bool LookFallsBack() const { return look_ == Look::kVga && Drawn() != Look::kVga; }
  // How the window shows its frame, for drawing it as on screen on the CPU (which every path
  // equals) away from the window: the look drawn, the layout, the window's size, the screen's.
  ScreenView View() const;

  // The window was destroyed by another program (the event tells, or it is known already);
  // nothing is drawn in it any more.
  bool Destroyed(const SDL_Event& event) const { return guard_ && guard_->Destroyed(event); }
  bool Lost() const { return guard_ && guard_->Lost(); }
  // The X connection's descriptor, readable when events come in; -1 elsewhere (Wayland).
  int EventFd() const { return guard_ ? guard_->ConnectionFd() : -1; }
  // Events already come in that SDL has not yet been given.
  bool EventsWaiting() const { return guard_ && guard_->EventsWaiting(); }

 private:
  struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  };
  struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  };
  struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
  };
  using Texture = std::unique_ptr<SDL_Texture, TextureDeleter>;

  VideoWindow() = default;
  bool UseRenderer(std::string& error);
  // The look drawn by the graphics card in a context of our own; false, with nothing made,
  // where there is none, or (unless `chosen`) where its OpenGL rasterizes in software.
  bool UseGl(bool chosen);
  void DrawWithGl();
  bool MakePictureTexture(std::string& error);
  void Upload();
  void SetIcon();
  // The layout for an output of this size, as the settings ask.
  SharpLayout Layout(int width, int height, int maxTexture) const;
  void Draw();
  void DrawWithRenderer();
  void DrawOnCpu();
  // SDL's own renderers draw the sharp look only.
  Look Drawn() const { return renderer_ ? Look::kSharp : LookDrawn(look_, layout_.height); }
  // The picture through the CPU's drawing of the sharp or the vga look into a surface of ARGB
  // words.
  void ScaleInto(SDL_Surface* surface, bool vga);
  // A window larger than SDL's surface can be: a part of it drawn through X directly.
  void DrawPart(int width, int height);
  // The CPU's overlay: what the scaler drew under the last one comes back, then the new one is
  // drawn over what the scaler drew, what it covers kept. Both add their areas to changedRects_.
  void RestoreUnderOverlay(SDL_Surface* surface);
  void BlendOverlay(SDL_Surface* surface);
  void DrawOverlayWithRenderer();

  std::unique_ptr<X11WindowGuard> guard_;  // outlives the window it guards
  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;  // none when the CPU draws
  SDL_GLContext glContext_ = nullptr;  // with gl_, when the graphics card draws the look
  std::unique_ptr<GlLook> gl_;
  std::unique_ptr<GlOverlay> glOverlay_;
  std::array<int, 6> glTables_{};  // what the tables given to gl_ were made for
  Texture picture_;                // 320 x 400, sampled nearest
  Texture enlarged_;               // the picture times whole factors, smoothed down to the window
  struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };
  SharpScaler scaler_;
  VgaScaler vga_;
  bool cpuVga_ = false;                                // the CPU last drew the vga look
  std::unique_ptr<SDL_Surface, SurfaceDeleter> part_;  // the part drawn of a too large window
  std::unique_ptr<X11Canvas> canvas_;
  SDL_Surface* surface_ = nullptr;  // the window surface the scaler last drew into
  std::vector<SDL_Rect> changedRects_;
  bool exposed_ = false;  // the whole window goes to the display again
  std::unique_ptr<DisplayFrame> last_;
  std::vector<OverlayLayer> overlay_;
  bool overlayChanged_ = false;
  struct Kept {
    SDL_Rect area;
    std::vector<uint32_t> pixels;
  };
  std::vector<Kept> underOverlay_;        // the CPU's: what the scaler drew under the overlay
  std::vector<Texture> overlayTextures_;  // SDL's renderers': one a layer
  bool pointerWanted_ = false;
  SharpLayout layout_{};
  int outputWidth_ = 0;
  int outputHeight_ = 0;
  int maxTexture_ = 4096;
  bool targets_ = false;
  bool fullScreen_ = false;
  bool managed_ = true;  // a window manager carries out full screen
  SDL_Rect windowed_{};  // where the window was before it covered the screen itself
  Scaling scaling_ = Scaling::kSharp;
  Look look_ = Look::kAuto;
};

}  // namespace host
