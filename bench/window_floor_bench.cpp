// Prints what a window costs before any show runs in it: a bare SDL window of the CPU path's
// kind, 1152 x 864 unless told, kept up at the show's 70.086 frames a second for 10 s a load,
// each frame filling and sending a share of the window's rows and nothing more (no show, no
// scaler, no second thread). It is the floor under korvid-bench-window's CPU figures on this
// machine and display. Needs a display; under a virtual one:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench/korvid-bench-floor [WIDTHxHEIGHT]

#include <SDL.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int64_t kFrameNs = 1'000'000'000LL * 1796 / 125875;
constexpr int kFrames = 700;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int64_t Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// Rows [0, rows) of the surface in one colour, written past the caches as the scaler writes
// whole rows.
void FillRows(SDL_Surface* surface, int rows, uint32_t colour) {
  for (int y = 0; y < rows; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                            static_cast<ptrdiff_t>(y) * surface->pitch);
    int x = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
    for (; x < surface->w && (reinterpret_cast<uintptr_t>(out + x) & 15) != 0; ++x) {
      out[x] = colour;
    }
    for (; x + 4 <= surface->w; x += 4) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), four);
    }
#endif
    for (; x < surface->w; ++x) out[x] = colour;
  }
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace

int main(int argc, char** argv) {
  int width = 1152;
  int height = 864;
  if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "usage: korvid-bench-floor [WIDTHxHEIGHT]\n");
    return 64;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "korvid-bench-floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("korvid-bench-floor", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, width, height, 0);
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr || surface->format->BytesPerPixel != 4) {
    std::fprintf(stderr, "korvid-bench-floor: no 32-bit window surface: %s\n", SDL_GetError());
    return 1;
  }
  std::printf("a bare %dx%d window at 70.086 frames a second, %d frames a load:\n", surface->w,
              surface->h, kFrames);
  struct Load {
    const char* what;
    int rows;
  };
  for (const Load load : {Load{"one row a frame", 1}, Load{"half the rows a frame", height / 2},
                          Load{"every row a frame", height}}) {
    const double cpuStart = CpuSeconds();
    int64_t deadline = Now();
    for (int frame = 0; frame < kFrames; ++frame) {
      SDL_Event event;
      while (SDL_PollEvent(&event)) {
      }
      FillRows(surface, load.rows, 0xFF000000u | static_cast<uint32_t>(frame) * 0x010101u);
      const SDL_Rect rows{0, 0, surface->w, load.rows};
      SDL_UpdateWindowSurfaceRects(window, &rows, 1);
      deadline += kFrameNs;
      const timespec at{static_cast<time_t>(deadline / 1'000'000'000LL),
                        static_cast<long>(deadline % 1'000'000'000LL)};
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    }
    const double seconds = kFrames * static_cast<double>(kFrameNs) / 1e9;
    std::printf("  %-22s %5.2f%% of one core\n", load.what,
                (CpuSeconds() - cpuStart) / seconds * 100.0);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
