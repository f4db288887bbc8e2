/*
 * Draws rectangles of ARGB pixels over the current framebuffer with one shader program and one
 * texture shared by all of them. Make loads the GL functions, then has Build create the GL
 * objects, and hands out an overlay only when both succeed, so Draw checks neither. Draw uploads
 * and blends the layers one after another, a later one over an earlier one. Make, Draw and the
 * destructor need the context that holds these objects to be current.
 */
#include "host/window/gl_overlay.h"

#include <GLES3/gl3.h>

#include <string>

#include "host/look/gl_program.h"

namespace host {

namespace {

// Laid out by hand: a list of names, not statements.
// clang-format off
#define KORVID_OVERLAY_GL_FUNCTIONS(X)                                                       \
  X(glActiveTexture) X(glAttachShader) X(glBindTexture) X(glBindVertexArray) X(glBlendFunc) \
  X(glCompileShader) X(glCreateProgram) X(glCreateShader) X(glDeleteProgram)                \
  X(glDeleteShader) X(glDeleteTextures) X(glDeleteVertexArrays) X(glDisable)                \
  X(glDrawArrays) X(glEnable) X(glGenTextures) X(glGenVertexArrays) X(glGetProgramInfoLog)  \
  X(glGetProgramiv) X(glGetShaderInfoLog) X(glGetShaderiv) X(glGetUniformLocation)          \
  X(glLinkProgram) X(glPixelStorei) X(glShaderSource) X(glTexImage2D) X(glTexParameteri)    \
  X(glUniform1i) X(glUniform2i) X(glUseProgram) X(glViewport)
// clang-format on

// A triangle over the viewport; each pixel the layer's texel there. The texture holds the
// layer's words as bytes (blue, green, red, alpha on a little-endian machine), read back in order.
constexpr const char* kVertex = R"(
void main() {
  vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";
// Rows count from below in the framebuffer but from the top in the layer, hence the subtraction.
// With an output 600 high and a layer at y 20, origin.y is 579: framebuffer row 579 reads texel
// row 0, row 578 reads row 1.
constexpr const char* kFragment = R"(
uniform sampler2D layer;
uniform ivec2 origin;  // the layer's top left, in the framebuffer's columns and rows from below
out vec4 colour;
void main() {
  ivec2 at = ivec2(int(gl_FragCoord.x) - origin.x, origin.y - int(gl_FragCoord.y));
  colour = texelFetch(layer, at, 0).bgra;
}
)";

}  // namespace

struct GlOverlay::Functions {
#define KORVID_OVERLAY_GL_POINTER(name) decltype(&::name) name = nullptr;
  KORVID_OVERLAY_GL_FUNCTIONS(KORVID_OVERLAY_GL_POINTER)
#undef KORVID_OVERLAY_GL_POINTER
};

std::unique_ptr<GlOverlay> GlOverlay::Make(GetProc getProc, bool es) {
  std::unique_ptr<GlOverlay> overlay(new GlOverlay());
  overlay->gl_ = std::make_unique<Functions>();
  Functions& gl = *overlay->gl_;
  bool complete = true;
#define KORVID_OVERLAY_GL_LOAD(name)                             \
  gl.name = reinterpret_cast<decltype(&::name)>(getProc(#name)); \
  complete = complete && gl.name != nullptr;
  KORVID_OVERLAY_GL_FUNCTIONS(KORVID_OVERLAY_GL_LOAD)
#undef KORVID_OVERLAY_GL_LOAD
  if (!complete || !overlay->Build(es)) return nullptr;
  return overlay;
}

bool GlOverlay::Build(bool es) {
  Functions& gl = *gl_;
  const std::string header = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                : "#version 330 core\n";
  std::string error;  // the overlay is drawn only where it builds; the window goes on without
  program_ =
      BuildGlProgram(gl, header + kVertex, header + kFragment, "the overlay's shader", error);
  if (program_ == 0) return false;
  gl.glUseProgram(program_);
  // The program keeps the sampler's unit, so setting it once is enough; 3 must match the
  // GL_TEXTURE3 made active here and in Draw.
  gl.glUniform1i(gl.glGetUniformLocation(program_, "layer"), 3);
  origin_ = gl.glGetUniformLocation(program_, "origin");
  gl.glGenTextures(1, &texture_);
  gl.glActiveTexture(GL_TEXTURE3);
  gl.glBindTexture(GL_TEXTURE_2D, texture_);
  // The default minifying filter expects mipmaps; with only level 0 uploaded the texture would be
  // incomplete.
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.glActiveTexture(GL_TEXTURE0);
  // Core profile OpenGL needs a vertex array bound to draw, even though the corners come from
  // gl_VertexID alone.
  gl.glGenVertexArrays(1, &vertexArray_);
  return true;
}

GlOverlay::~GlOverlay() {
  // Runs for an overlay that Make gives up as well: where loading failed, the ids are still 0, so
  // no missing function is called.
  if (!gl_ || gl_->glDeleteProgram == nullptr) return;
  if (program_ != 0) gl_->glDeleteProgram(program_);
  if (texture_ != 0) gl_->glDeleteTextures(1, &texture_);
  if (vertexArray_ != 0) gl_->glDeleteVertexArrays(1, &vertexArray_);
}

void GlOverlay::Draw(const std::vector<OverlayLayer>& layers, int outputWidth, int outputHeight) {
  if (layers.empty()) return;
  Functions& gl = *gl_;
  gl.glUseProgram(program_);
  gl.glBindVertexArray(vertexArray_);
  gl.glActiveTexture(GL_TEXTURE3);
  gl.glBindTexture(GL_TEXTURE_2D, texture_);
  gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl.glEnable(GL_BLEND);
  gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (const OverlayLayer& layer : layers) {
    if (layer.width <= 0 || layer.height <= 0) continue;
    // Gives the texture new storage, as layers differ in size; each layer must be drawn before the
    // next upload replaces it.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, layer.width, layer.height, 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, layer.pixels.data());
    gl.glViewport(layer.x, outputHeight - layer.y - layer.height, layer.width, layer.height);
    gl.glUniform2i(origin_, layer.x, outputHeight - 1 - layer.y);
    // Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3): one triangle that covers the
    // whole viewport.
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  // These are fixed values, not ones saved on entry: a caller that wants another viewport or
  // alignment sets it after Draw.
  gl.glDisable(GL_BLEND);
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.glViewport(0, 0, outputWidth, outputHeight);
}

}  // namespace host
