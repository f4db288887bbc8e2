// The graphics card's looks against the CPU's, pixel by pixel, for frames of the show, drawn by
// Mesa's OpenGL ES without a display (EGL's surfaceless platform) into a framebuffer of ours.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/look/look.h"
#include "host/look/look_gl.h"
#include "host/look/sharp_layout.h"
#include "tests/support/capture_run.h"
#include "tests/support/indexed_png.h"

namespace {

namespace fs = std::filesystem;

// An OpenGL ES 3.0 context without a window, current while it lives.
class Context {
 public:
  // Stops at the first step that fails and puts its name in why, which is left alone on success.
  // The handles got so far stay in the members for the destructor to release.
  bool Open(std::string& why) {
    // The function belongs to an EGL extension, so it is looked up at run time and may be missing.
    const auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getDisplay == nullptr) {
      why = "no eglGetPlatformDisplayEXT";
      return false;
    }
    display_ = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY || eglInitialize(display_, nullptr, nullptr) == EGL_FALSE) {
      why = "no surfaceless EGL display";
      return false;
    }
    // The surface type has to be named: EGL's default asks for window surfaces, which a platform
    // without windows has no use for.
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count is tested too. eglBindAPI
    // decides which API eglCreateContext makes a context for.
    if (eglChooseConfig(display_, attributes, &config, 1, &configs) == EGL_FALSE || configs == 0 ||
        eglBindAPI(EGL_OPENGL_ES_API) == EGL_FALSE) {
      why = "no OpenGL ES 3 configuration";
      return false;
    }
    const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, version);
    // Made current without a surface to draw on or read from, the context has no default
    // framebuffer to use. Drawing needs a framebuffer object, which DrawnByGl makes.
    if (context_ == EGL_NO_CONTEXT ||
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_FALSE) {
      why = "no OpenGL ES 3.0 context";
      return false;
    }
    return true;
  }
  ~Context() {
    if (display_ == EGL_NO_DISPLAY) return;
    // The context is released first, because destroying one that is still current only marks it
    // for later deletion.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    // Not eglTerminate: it unloads Mesa's driver, whose blocks kept to the end would then be
    // leaks without a name to the leak checker.
  }

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
};

void* Proc(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

// What the look draws by OpenGL into a width x height framebuffer, rows top to bottom, as
// 0xAARRGGBB.
std::vector<uint32_t> DrawnByGl(host::GlLook& look, const host::LookTables& tables,
                                const test::IndexedFrame& frame, int width, int height, int x,
                                int y) {
  // decltype only takes the types from the GLES header, without using the functions, so these
  // calls go through the pointers Proc finds and need no OpenGL library linked for them.
  const auto genFramebuffers =
      reinterpret_cast<decltype(&glGenFramebuffers)>(Proc("glGenFramebuffers"));
  const auto bindFramebuffer =
      reinterpret_cast<decltype(&glBindFramebuffer)>(Proc("glBindFramebuffer"));
  const auto genRenderbuffers =
      reinterpret_cast<decltype(&glGenRenderbuffers)>(Proc("glGenRenderbuffers"));
  const auto bindRenderbuffer =
      reinterpret_cast<decltype(&glBindRenderbuffer)>(Proc("glBindRenderbuffer"));
  const auto storage =
      reinterpret_cast<decltype(&glRenderbufferStorage)>(Proc("glRenderbufferStorage"));
  const auto attach =
      reinterpret_cast<decltype(&glFramebufferRenderbuffer)>(Proc("glFramebufferRenderbuffer"));
  const auto readPixels = reinterpret_cast<decltype(&glReadPixels)>(Proc("glReadPixels"));
  const auto deleteFramebuffers =
      reinterpret_cast<decltype(&glDeleteFramebuffers)>(Proc("glDeleteFramebuffers"));
  const auto deleteRenderbuffers =
      reinterpret_cast<decltype(&glDeleteRenderbuffers)>(Proc("glDeleteRenderbuffers"));
  GLuint framebuffer = 0;
  GLuint renderbuffer = 0;
  genFramebuffers(1, &framebuffer);
  bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  genRenderbuffers(1, &renderbuffer);
  bindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  // Eight bits a channel, so what is read back can be compared with the CPU's bytes exactly.
  storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
  look.SetTables(tables);
  look.SetFrame(frame.picture.data(), frame.dac);
  look.Draw(width, height, x, y);
  // Four bytes a pixel make every row a multiple of OpenGL's default pack alignment of 4, so
  // glReadPixels adds no padding whatever the width.
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  // Has to come before the deletions: it reads from the framebuffer bound above.
  readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  deleteFramebuffers(1, &framebuffer);
  deleteRenderbuffers(1, &renderbuffer);
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    // OpenGL's first row is the bottom one, so output row 0 is taken from row height - 1 of what
    // was read.
    const uint8_t* from = &rgba[static_cast<size_t>(height - 1 - row) * width * 4];
    for (int column = 0; column < width; ++column) {
      const uint8_t* p = from + 4 * column;
      // The alpha read back is dropped and set to opaque: bytes 12 34 56 become 0xFF123456.
      out[static_cast<size_t>(row) * width + column] =
          0xFF000000u | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
  }
  return out;
}

// Compares blue, green and red and skips alpha. 0xFF102030 against 0xFF0F2233 differs by 1, 2 and
// 3, which gives 3. The loop runs over a, so b must be at least as long.
int LargestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int largest = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      largest = std::max(largest, std::abs(static_cast<int>(a[i] >> shift & 0xFF) -
                                           static_cast<int>(b[i] >> shift & 0xFF)));
    }
  }
  return largest;
}

TEST(LookGl, DrawsTheLogoThePlasmaAndTheDotsAsTheCpuDoes) {
  // Declared before the look, and so destroyed after it, while the context is still there for the
  // look to release its objects.
  Context context;
  std::string why;
  if (!context.Open(why)) GTEST_SKIP() << "no OpenGL ES without a display here: " << why;
  std::string error;
  auto look = host::GlLook::Make(Proc, true, error);
  ASSERT_TRUE(look) << error;
  std::printf("drawn by %s\n", look->Renderer().c_str());

  // One run writes all three pictures, so its exit code is checked before any of them is read.
  const auto capture =
      test::RunCapture({"--time-of-day", "12:00:00.00", "--frames", "1-3000", "--png",
                        "1000:logo.png", "--png", "2000:plasma.png", "--png", "3000:dots.png"});
  ASSERT_EQ(capture.exitCode, 0) << capture.err;
  for (const char* name : {"logo.png", "plasma.png", "dots.png"}) {
    const auto frame = test::ReadIndexedPng(capture.dir / name);
    ASSERT_TRUE(frame) << name;
    uint32_t colours[256];
    host::DacToArgb(frame->dac, colours);
    // Two sizes with lines, a letterboxed one, and one of the sharp look.
    struct Size {
      int width, height, x, y;
    };
    // Over 400 scan lines, 1200 rows give 3 pixels a line and 1920 give 4.8, while 864 give 2.16,
    // too few for lines. 1700x1240 less its margins of 50 and 20 is 1600x1200 again.
    for (const Size size : {Size{1600, 1200, 0, 0}, Size{2560, 1920, 0, 0},
                            Size{1700, 1240, 50, 20}, Size{1152, 864, 0, 0}}) {
      const host::SharpLayout layout =
          host::LayoutSharp(size.width - 2 * size.x, size.height - 2 * size.y);
      const host::LookTables tables = host::LookTablesFor(
          host::Look::kAuto, layout.width, layout.height, layout.factorX, layout.factorY);
      // Starts as opaque black, so the margins of the letterboxed size are compared as well.
      std::vector<uint32_t> cpu(static_cast<size_t>(size.width) * size.height, 0xFF000000u);
      // The drawing starts inside the margins, at pixel 20 * 1700 + 50 = 34050 for the letterboxed
      // size, and steps by the full width from row to row.
      host::DrawLook(tables, frame->picture.data(), colours,
                     cpu.data() + static_cast<size_t>(size.y) * size.width + size.x, size.width);
      const auto gpu = DrawnByGl(*look, tables, *frame, size.width, size.height, size.x, size.y);
      // Equality below is the stricter check. This one adds, when that fails, whether the pictures
      // are apart by more than a rounding step or two.
      EXPECT_LE(LargestDifference(cpu, gpu), 2)
          << name << " at " << size.width << "x" << size.height;
      EXPECT_EQ(cpu, gpu) << name << " at " << size.width << "x" << size.height;
    }
  }
}

}  // namespace
