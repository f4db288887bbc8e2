/*
 * Draws the 320 x 400 picture with OpenGL, keeping picture and tables in integer textures for one
 * shader program. Make loads the function pointers and Build sets up the GL objects; after that
 * SetTables and SetFrame or SetColours upload data, and Draw renders it. Texture units 0, 1 and 2
 * hold the picture, the columns and the rows. They are bound once in Build and not again, so the
 * uploads and Draw rely on those bindings staying in place in the same current context.
 */
#include "host/look/look_gl.h"
#include "host/look/gl_program.h"
#include "host/look/picture.h"

#include <GLES3/gl3.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace host {

namespace {

// A DAC value as 8 bits, as DacToArgb has it.
constexpr uint8_t Dac8(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

// Laid out by hand: a list of names, not statements.
// clang-format off
#define KORVID_GL_FUNCTIONS(X)                                                               \
  X(glActiveTexture) X(glAttachShader) X(glBindTexture) X(glBindVertexArray) X(glClear)     \
  X(glClearColor) X(glCompileShader) X(glCreateProgram) X(glCreateShader)                   \
  X(glDeleteProgram) X(glDeleteShader) X(glDeleteTextures) X(glDeleteVertexArrays)          \
  X(glDisable) X(glDrawArrays) X(glGenTextures) X(glGenVertexArrays) X(glGetIntegerv)       \
  X(glGetProgramInfoLog) X(glGetProgramiv) X(glGetShaderInfoLog) X(glGetShaderiv)           \
  X(glGetString) X(glGetUniformLocation) X(glLinkProgram) X(glPixelStorei) X(glShaderSource) \
  X(glTexImage2D) X(glTexParameteri) X(glTexSubImage2D) X(glUniform1i) X(glUniform2i)       \
  X(glUseProgram) X(glViewport)
// clang-format on

}  // namespace

// One pointer for each listed name, typed from the GL header's own declaration. They start null,
// which the destructor relies on when loading was incomplete.
struct GlLook::Functions {
#define KORVID_GL_POINTER(name) decltype(&::name) name = nullptr;
  KORVID_GL_FUNCTIONS(KORVID_GL_POINTER)
#undef KORVID_GL_POINTER
};

// Looks up every name even after a miss, so error ends up naming the last one lacking. Build runs
// only with a full set of pointers. On failure the half-made object is destroyed on return, and
// its destructor frees whatever Build had created.
std::unique_ptr<GlLook> GlLook::Make(GetProc getProc, bool es, std::string& error) {
  std::unique_ptr<GlLook> look(new GlLook());
  look->gl_ = std::make_unique<Functions>();
  Functions& gl = *look->gl_;
  bool complete = true;
#define KORVID_GL_LOAD(name)                                     \
  gl.name = reinterpret_cast<decltype(&::name)>(getProc(#name)); \
  if (gl.name == nullptr) {                                      \
    complete = false;                                            \
    error = "OpenGL lacks " #name;                               \
  }
  KORVID_GL_FUNCTIONS(KORVID_GL_LOAD)
#undef KORVID_GL_LOAD
  if (!complete || !look->Build(es, error)) return nullptr;
  return look;
}

// Creates the state that later calls reuse. The order of names fixes both the texture's index and
// its unit, which SetTables and SetColours repeat as GL_TEXTURE0 to GL_TEXTURE2.
bool GlLook::Build(bool es, std::string& error) {
  Functions& gl = *gl_;
  program_ = BuildGlProgram(gl, LookShaderSource(es, false, false),
                            LookShaderSource(es, true, false), "the look's shader", error);
  if (program_ == 0) return false;
  gl.glUseProgram(program_);
  const char* names[3] = {"picture", "columns", "rows"};
  gl.glGenTextures(3, textures_);
  for (int i = 0; i < 3; ++i) {
    // glUniform1i writes to the program in use, hence glUseProgram before the loop.
    gl.glUniform1i(gl.glGetUniformLocation(program_, names[i]), i);
    gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
    gl.glBindTexture(GL_TEXTURE_2D, textures_[i]);
    // Integer textures can't be filtered linearly, and the default minifying filter expects
    // mipmaps; without GL_NEAREST these textures would be incomplete and not readable.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  place_ = gl.glGetUniformLocation(program_, "place");
  gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.glActiveTexture(GL_TEXTURE0);
  // Storage only, with no pixels yet: SetColours later replaces the contents without allocating
  // again.
  gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8UI, kPictureWidth, kPictureHeight, 0, GL_RGBA_INTEGER,
                  GL_UNSIGNED_BYTE, nullptr);
  // No attributes are attached, but a desktop core context refuses to draw without a vertex array
  // bound.
  gl.glGenVertexArrays(1, &vertexArray_);
  gl.glBindVertexArray(vertexArray_);
  GLint size = 0;
  gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  if (size > 0) maxSize_ = size;
  return true;
}

// Needs the context still current. If any pointer failed to load, Build never ran and the ids are
// all 0, so no missing function is called.
GlLook::~GlLook() {
  if (!gl_ || gl_->glDeleteProgram == nullptr) return;
  if (program_ != 0) gl_->glDeleteProgram(program_);
  if (textures_[0] != 0) gl_->glDeleteTextures(3, textures_);
  if (vertexArray_ != 0) gl_->glDeleteVertexArrays(1, &vertexArray_);
}

// Expects at most `width` column taps and `height` row taps, since the buffers are sized by those,
// and both sizes within MaxSize().
void GlLook::SetTables(const LookTables& tables) {
  const auto same = [](const std::vector<LookTap>& a, const std::vector<LookTap>& b) {
    // Comparing bytes is exact here: a LookTap is four 16-bit fields with no padding.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(LookTap)) == 0);
  };
  if (tables.width == tableWidth_ && tables.height == tableHeight_ &&
      same(tables.columns, tables_.columns) && same(tables.rows, tables_.rows)) {
    return;
  }
  tables_ = tables;
  tableWidth_ = tables.width;
  tableHeight_ = tables.height;
  Functions& gl = *gl_;
  // Four values per texel to match the RGBA format; the fourth stays 0, as columns have no gain.
  std::vector<uint16_t> columns(static_cast<size_t>(tables.width) * 4);
  for (size_t x = 0; x < tables.columns.size(); ++x) {
    const LookTap& tap = tables.columns[x];
    columns[4 * x] = tap.first;
    columns[4 * x + 1] = tap.second;
    columns[4 * x + 2] = tap.weight;
  }
  // Signed, unlike the columns, because a gain goes down to -128. Picture rows (below 400) and
  // weights (up to 256) fit as well.
  std::vector<int16_t> rows(static_cast<size_t>(tables.height) * 4);
  for (size_t y = 0; y < tables.rows.size(); ++y) {
    const LookTap& tap = tables.rows[y];
    rows[4 * y] = static_cast<int16_t>(tap.first);
    rows[4 * y + 1] = static_cast<int16_t>(tap.second);
    rows[4 * y + 2] = static_cast<int16_t>(tap.weight);
    rows[4 * y + 3] = tap.gain;
  }
  gl.glActiveTexture(GL_TEXTURE1);
  gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16UI, tables.width, 1, 0, GL_RGBA_INTEGER,
                  GL_UNSIGNED_SHORT, columns.data());
  gl.glActiveTexture(GL_TEXTURE2);
  gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16I, tables.height, 1, 0, GL_RGBA_INTEGER, GL_SHORT,
                  rows.data());
}

// Turns indices into colours on the CPU, so a palette change alone also needs a new call. The mask
// keeps each DAC value within 0 to 63: 32 becomes (32 * 255 + 31) / 63 = 130 and 63 becomes 255,
// while an unmasked 64 would give 259 and wrap to 3.
void GlLook::SetFrame(const uint8_t* picture, const uint8_t dac[768]) {
  std::array<uint8_t, 1024> palette{};
  for (size_t i = 0; i < 256; ++i) {
    for (size_t c = 0; c < 3; ++c) palette[4 * i + c] = Dac8(dac[3 * i + c] & 0x3F);
    palette[4 * i + 3] = 255;
  }
  rgba_.resize(static_cast<size_t>(kPictureWidth) * kPictureHeight * 4);
  for (size_t i = 0; i < static_cast<size_t>(kPictureWidth) * kPictureHeight; ++i) {
    std::memcpy(&rgba_[4 * i], &palette[4 * static_cast<size_t>(picture[i])], 4);
  }
  SetColours(rgba_.data());
}

// Reads 320 * 400 * 4 = 512000 bytes from rgba, into the texture bound to unit 0.
void GlLook::SetColours(const uint8_t* rgba) {
  gl_->glActiveTexture(GL_TEXTURE0);
  gl_->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPictureWidth, kPictureHeight, GL_RGBA_INTEGER,
                       GL_UNSIGNED_BYTE, rgba);
}

void GlLook::Draw(int outputWidth, int outputHeight, int x, int y) {
  Functions& gl = *gl_;
  gl.glViewport(0, 0, outputWidth, outputHeight);
  gl.glClearColor(0, 0, 0, 1);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  // The sizes are -1 until SetTables is called; until then the output is just cleared to black.
  if (tableWidth_ <= 0 || tableHeight_ <= 0) return;
  // GL counts rows from the bottom, y from the top. With an output 1080 high, y = 100 and a table
  // height of 800, bottom is 180 and the picture covers GL rows 180 to 979.
  const int bottom = outputHeight - y - tableHeight_;
  gl.glViewport(x, bottom, tableWidth_, tableHeight_);
  gl.glUseProgram(program_);
  // The picture's left column and its top row in GL's count, 1080 - 1 - 100 = 979 in that example.
  gl.glUniform2i(place_, x, outputHeight - 1 - y);
  gl.glBindVertexArray(vertexArray_);
  // Three vertices with no buffer behind them: the vertex shader has to make their positions
  // itself.
  gl.glDrawArrays(GL_TRIANGLES, 0, 3);
}

// glGetString returns null on an error, which becomes an empty string here.
std::string GlLook::Renderer() const {
  const auto* name = reinterpret_cast<const char*>(gl_->glGetString(GL_RENDERER));
  return name != nullptr ? name : "";
}

}  // namespace host
