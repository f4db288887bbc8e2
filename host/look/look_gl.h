#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/look/look.h"

namespace host {

// The looks drawn by the graphics card: OpenGL ES 3.0, desktop OpenGL 3.3 or WebGL 2, from the
// look's own tables (uploaded as small textures) with the look's own integer arithmetic in a
// fragment shader, so that every pixel is the one the CPU draws.
class GlLook {
 public:
  using GetProc = void* (*)(const char*);
  // Made in the context current on this thread: `es` for OpenGL ES and WebGL, else desktop
  // OpenGL. Nothing, with the reason in error, where it lacks what the look needs.
  static std::unique_ptr<GlLook> Make(GetProc getProc, bool es, std::string& error);
  ~GlLook();
  GlLook(const GlLook&) = delete;
  GlLook& operator=(const GlLook&) = delete;

  // The tables of the look drawn (uploaded when they are not those of the last call).
  void SetTables(const LookTables& tables);
  // The frame: 320 x 400 palette indices and the DAC's 768 6-bit values.
  void SetFrame(const uint8_t* picture, const uint8_t dac[768]);
  // Or its 320 x 400 colours, 4 bytes each: red, green, blue and one more.
  void SetColours(const uint8_t* rgba);
  // Into the current framebuffer of outputWidth x outputHeight, black, with the picture drawn
  // at (x, y) from its top left by the tables.
  void Draw(int outputWidth, int outputHeight, int x, int y);
  // The context's renderer, as it names itself ("llvmpipe (LLVM 15.0.6, 256 bits)").
  std::string Renderer() const;
  // The widest table a texture can hold.
  int MaxSize() const { return maxSize_; }

  struct Functions;

 private:
  GlLook() = default;
  bool Build(bool es, std::string& error);

  std::unique_ptr<Functions> gl_;
  unsigned program_ = 0;
  unsigned textures_[3] = {0, 0, 0};  // the picture's colours, columns, rows
  std::vector<uint8_t> rgba_;
  unsigned vertexArray_ = 0;
  int place_ = -1;  // the uniform
  int maxSize_ = 2048;
  int tableWidth_ = -1;
  int tableHeight_ = -1;
  LookTables tables_;
};

// The shaders' whole text (the fragment's or the vertex's), for OpenGL ES and WebGL 2 (`es`) or
// desktop OpenGL: what GlLook compiles. With `skip` the fragment shader reads
// only the pixels whose weights count (the same pixels): quicker in the browsers' software
// WebGL, slower in Mesa's llvmpipe, which runs both sides of a branch.
std::string LookShaderSource(bool es, bool fragment, bool skip = false);

}  // namespace host
