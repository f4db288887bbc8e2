#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/window/frame_mailbox.h"

namespace host {

// The 4:3 screenshot's size: each picture pixel 4 wide and 2.4 high, as the sharp scaler draws
// it on a 1280 x 960 screen.
inline constexpr int kScreenshotWidth = 1280;
inline constexpr int kScreenshotHeight = 960;

// Where F12 puts its screenshots: the user's pictures folder (xdg-user-dir PICTURES) where there
// is one, else the working directory.
std::filesystem::path PicturesFolder();

// The frame as it is on screen: the window's pixels, 0xAARRGGBB.
struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// Saves `frame` into `folder`, named by `number`: korvid-NNNNN.png, the 320 x 400 indexed picture
// as `korvid-capture --png` writes it, korvid-NNNNN-4x3.png, the 1280 x 960 RGB picture, and, with
// `screen`, korvid-NNNNN-screen.png, the frame as it is on screen, in the window's size and look.
// Each file is whole or absent. Gives the line to say: where they went, or why they did not.
bool SaveScreenshot(const DisplayFrame& frame, uint64_t number, const std::filesystem::path& folder,
                    std::string& said, const ScreenImage* screen = nullptr);

}  // namespace host
