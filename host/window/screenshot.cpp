#include "host/window/screenshot.h"
#include "host/look/picture.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "host/files/png_file.h"
#include "host/look/sharp_layout.h"
#include "host/look/sharp_scaler.h"

namespace host {

namespace fs = std::filesystem;

namespace {


// Written beside the target under another name and renamed over it once complete.
template <typename Write>
bool WriteWhole(const fs::path& path, std::string& error, Write write) {
  fs::path partial = path;
  partial += ".part";
  if (!write(partial.string(), error)) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    return false;
  }
  std::error_code ec;
  fs::rename(partial, path, ec);
  if (ec) {
    error = path.string() + ": " + ec.message();
    fs::remove(partial, ec);
    return false;
  }
  return true;
}

std::vector<uint8_t> Rgb(const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> rgb(argb.size() * 3);
  for (size_t i = 0; i < argb.size(); ++i) {
    rgb[3 * i] = static_cast<uint8_t>(argb[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(argb[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(argb[i]);
  }
  return rgb;
}

std::vector<uint8_t> FourByThree(const DisplayFrame& frame) {
  SharpLayout layout = LayoutSharp(kScreenshotWidth, kScreenshotHeight);
  SharpScaler scaler;
  scaler.Configure(layout);
  uint32_t colours[256];
  DacToArgb(frame.dac.data(), colours);
  std::vector<uint32_t> argb(static_cast<size_t>(kScreenshotWidth) * kScreenshotHeight);
  scaler.Draw(frame.picture.data(), colours, argb.data(), kScreenshotWidth);
  return Rgb(argb);
}

}  // namespace

fs::path PicturesFolder() {
  std::string answer;
  if (FILE* p = popen("xdg-user-dir PICTURES 2>/dev/null", "r")) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) answer += buffer;
    pclose(p);
  }
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  std::error_code ec;
  if (!answer.empty() && fs::is_directory(answer, ec)) return answer;
  return fs::current_path(ec);
}

bool SaveScreenshot(const DisplayFrame& frame, uint64_t number, const fs::path& folder,
                    std::string& said, const ScreenImage* screen) {
  char name[32];
  std::snprintf(name, sizeof name, "korvid-%05llu", static_cast<unsigned long long>(number));
  const fs::path indexed = folder / (std::string(name) + ".png");
  const fs::path wide = folder / (std::string(name) + "-4x3.png");
  const fs::path onScreen = folder / (std::string(name) + "-screen.png");
  // The palette as the capture program writes it: each 6-bit value v as (v << 2) | (v >> 4).
  uint8_t palette[768];
  for (size_t i = 0; i < 768; ++i) {
    const uint8_t v = frame.dac[i] & 0x3F;
    palette[i] = static_cast<uint8_t>(v << 2 | v >> 4);
  }
  std::string error;
  const bool ok =
      WriteWhole(indexed, error,
                 [&](const std::string& path, std::string& why) {
                   return WriteIndexedPng(path, frame.picture.data(), kPictureWidth,
                                          kPictureHeight, palette, why);
                 }) &&
      WriteWhole(wide, error, [&](const std::string& path, std::string& why) {
        const std::vector<uint8_t> rgb = FourByThree(frame);
        return WriteRgbPng(path, rgb.data(), kScreenshotWidth, kScreenshotHeight, why);
      }) &&
      (screen == nullptr || screen->width <= 0 || screen->height <= 0 ||
       WriteWhole(onScreen, error, [&](const std::string& path, std::string& why) {
         const std::vector<uint8_t> rgb = Rgb(screen->pixels);
         return WriteRgbPng(path, rgb.data(), screen->width, screen->height, why);
       }));
  if (!ok) {
    said = "cannot save the screenshot: " + error;
    return false;
  }
  said = "frame " + std::to_string(number) + " saved as " + indexed.string() +
         (screen != nullptr ? ", " + wide.string() + " and " + onScreen.string()
                            : " and " + wide.string());
  return true;
}

}  // namespace host
