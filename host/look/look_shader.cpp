/*
 * Builds the GLSL text that draws the picture on a GPU, each stage being a generated header joined
 * to a fixed body. The vertex stage needs three vertices and no attributes: gl_VertexID gives the
 * corners (-1, -1), (3, -1) and (-1, 3), which cover the clip square. The fragment stage turns its
 * window position into an output column and row, looks up the picture texels, weights and gain for
 * them in the two tables, lights each colour and only then mixes across and down.
 */
#include <cstdio>
#include <string>

#include "host/look/look.h"
#include "host/look/look_gl.h"

namespace host {

namespace {

// Each channel exactly as Mix() and Lit() in look.h, in the shader's integers; the tables as
// textures of integers, read texel by texel.
constexpr char kFragment[] = R"(
uniform highp usampler2D picture;  // 320 x 400 colours, 8 bits a channel
uniform highp usampler2D columns;  // width x 1: first, second, weight
uniform highp isampler2D rows;     // height x 1: first, second, weight, gain
uniform ivec2 place;  // the picture's left column, and its top row counted from the bottom
out vec4 colour;

ivec3 Lit(ivec3 c, int gain) {
  ivec3 swing = min((c * SWING_OF_256) >> 8, CEILING - c);
  return clamp(c + ((gain * swing + 64 + 32768) >> 7) - 256, 0, 255);
}

ivec3 At(int line, int column, int gain) {
  return Lit(ivec3(texelFetch(picture, ivec2(column, line), 0).rgb), gain);
}

ivec3 Mix(ivec3 a, ivec3 b, int w) { return (a * (256 - w) + b * w) >> 8; }

void main() {
  int x = int(gl_FragCoord.x) - place.x;
  int y = place.y - int(gl_FragCoord.y);
  ivec3 c = ivec3(texelFetch(columns, ivec2(x, 0), 0).xyz);
  ivec4 r = texelFetch(rows, ivec2(y, 0), 0);
#if SKIP_UNWEIGHTED
  // A weight of 0 mixes a colour with itself: most pixels need one of the four.
  ivec3 lit = At(r.x, c.x, r.w);
  if (c.z != 0) lit = Mix(lit, At(r.x, c.y, r.w), c.z);
  if (r.z != 0) {
    ivec3 lower = At(r.y, c.x, r.w);
    if (c.z != 0) lower = Mix(lower, At(r.y, c.y, r.w), c.z);
    lit = Mix(lit, lower, r.z);
  }
#else
  ivec3 lit = Mix(Mix(At(r.x, c.x, r.w), At(r.x, c.y, r.w), c.z),
                  Mix(At(r.y, c.x, r.w), At(r.y, c.y, r.w), c.z), r.z);
#endif
  colour = vec4(vec3(lit) / 255.0, 1.0);
}
)";

// One triangle over the whole viewport.
constexpr char kVertex[] = R"(
void main() {
  gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1), 0.0, 1.0);
}
)";

}  // namespace

std::string LookShaderSource(bool es, bool fragment, bool skip) {
  // The look's constants, from look.h.
  char header[160];
  // The text around the two constants takes 125 characters at its longest, so even two
  // 11-character ints and the terminator fit in 160; snprintf would cut a longer header short
  // without an error.
  std::snprintf(header, sizeof header,
                "%s#define SKIP_UNWEIGHTED %d\n#define SWING_OF_256 %d\n"
                "#define CEILING %d\n",
                es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                   : "#version 330 core\n",
                skip ? 1 : 0, kLitSwingOf256, kLitCeiling);
  // The header goes first because GLSL wants #version before any other statement.
  return std::string(header) + (fragment ? kFragment : kVertex);
}

}  // namespace host
