#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "host/window/frame_mailbox.h"
#include "host/window/sharp_layout.h"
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

// The window the show is seen in: the picture through the DAC, in the 4:3 shape of a VGA
// monitor, scaled sharply and letterboxed in black; resizable, with a full-screen toggle.
class VideoWindow {
 public:
  // Nothing, with the reason in error, when the window cannot be made.
  static std::unique_ptr<VideoWindow> Open(std::string& error);

  // Puts a frame on screen (waiting for the monitor's refresh where the display syncs to it).
  void Show(const DisplayFrame& frame);
  // The last frame again, after the window changed size or was uncovered.
  void Redraw();
  // After the renderer lost its textures.
  void Reset();
  void ToggleFullScreen();
  Uint32 Id() const { return SDL_GetWindowID(window_.get()); }

  // The window was destroyed by another program (the event tells, or it is known already);
  // nothing is drawn in it any more.
  bool Destroyed(const SDL_Event& event) const { return guard_ && guard_->Destroyed(event); }
  bool Lost() const { return guard_ && guard_->Lost(); }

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
  bool MakePictureTexture(std::string& error);
  void Upload(const DisplayFrame& frame);
  void Draw();

  std::unique_ptr<X11WindowGuard> guard_;  // outlives the window it guards
  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
  Texture picture_;   // 320 x 400, sampled nearest
  Texture enlarged_;  // the picture times whole factors, smoothed down to the window
  SharpLayout layout_{};
  int outputWidth_ = 0;
  int outputHeight_ = 0;
  int maxTexture_ = 4096;
  bool targets_ = false;
  bool hasPicture_ = false;
  bool fullScreen_ = false;
};

}  // namespace host
