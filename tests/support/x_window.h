#pragma once

// Windows on an X display as another program sees them: found by name or title, their class,
// place and size as the server has them, and keys typed into them (xdotool's, as from a user).
// A window is named by its id in decimal, as xdotool gives it.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

#include "tests/support/virtual_display.h"
#include "tests/support/wait_for.h"

namespace test {

// A window whose name matches the regular expression, shown (mapped) or, with `shownOnly`
// false, merely made; empty for none.
std::string WindowNamed(const VirtualDisplay& display, const std::string& name = "^korvid$",
                        bool shownOnly = true);
// Waits for a shown window of that name (by default the show's) and gives its id.
::testing::AssertionResult WaitForWindow(const VirtualDisplay& display, std::string& id,
                                         std::chrono::milliseconds bound = kStartBound,
                                         const std::string& name = "^korvid$");

// A window on the root titled exactly `title` (SDL's message box has a title and no class), or 0.
unsigned long TopWindowTitled(const VirtualDisplay& display, const std::string& title);

// Its class (WM_CLASS: the instance and class names).
std::pair<std::string, std::string> WindowClass(const VirtualDisplay& display,
                                                const std::string& id);

// Its place on the root and its size, as the server has them (all -1 for none).
struct WindowGeometry {
  int x = -1;
  int y = -1;
  int width = -1;
  int height = -1;
  std::string Text() const;  // "WxH at X,Y"
};
WindowGeometry GeometryOf(const VirtualDisplay& display, const std::string& id);
// Waits until the server has the window at that size.
::testing::AssertionResult WaitForSize(const VirtualDisplay& display, const std::string& id,
                                       int width, int height,
                                       std::chrono::milliseconds bound = kEndBound);

// Types keys into the window: xdotool's key names ("F12", "space", "ctrl+q"), several apart by
// spaces, and any of its options before them ("--repeat 3 --delay 20 Left").
void Key(const VirtualDisplay& display, const std::string& id, const std::string& keys);

// Whether a window manager says it runs on the display (EWMH's check window on the root).
bool ManagerRuns(const VirtualDisplay& display);

}  // namespace test
