#pragma once

#include <memory>
#include <vector>

#include "host/window/overlay_layer.h"

namespace host {

// The overlay's layers drawn by OpenGL over what the look drew, each a texture blended by its
// alpha, in the context current on this thread (OpenGL ES 3.0 or desktop OpenGL 3.3, as the
// look's own). It keeps to texture unit 3 and restores what it changes, so the look's own
// textures and state stay as the look left them.
class GlOverlay {
 public:
  using GetProc = void* (*)(const char*);
  static std::unique_ptr<GlOverlay> Make(GetProc getProc, bool es);
  ~GlOverlay();
  GlOverlay(const GlOverlay&) = delete;
  GlOverlay& operator=(const GlOverlay&) = delete;

  // Over the current framebuffer of outputWidth x outputHeight.
  void Draw(const std::vector<OverlayLayer>& layers, int outputWidth, int outputHeight);

  struct Functions;

 private:
  GlOverlay() = default;
  bool Build(bool es);

  std::unique_ptr<Functions> gl_;
  unsigned program_ = 0;
  unsigned texture_ = 0;
  unsigned vertexArray_ = 0;
  int origin_ = -1;
};

}  // namespace host
