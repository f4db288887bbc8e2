#pragma once

// Waiting for something a test can observe (a line in a file, a window on the display, a frame
// on screen) instead of for a time: each wait has a bound, and when it gives up it says what it
// waited for and what it saw last.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test {

using Clock = std::chrono::steady_clock;

// How long a window, a manager or an ending may take before a test gives up: a few seconds at
// most for a show under the sanitizers (whose window and renderer start slowly), many times that
// here, so that only one that never comes stops a test.
constexpr std::chrono::milliseconds kStartBound{60000};
constexpr std::chrono::milliseconds kEndBound{15000};

// Tries `condition` at once and then `every` apart until it holds, a last time once `bound` has
// passed. The condition may write what it found into `saw`; on giving up the result reads
// "gave up after 60.0 s waiting for WHAT; last saw: SAW". For ASSERT_TRUE and EXPECT_TRUE:
//   ASSERT_TRUE(WaitFor("korvid.exe's question", kStartBound, [&](std::string& saw) {
//     saw = ReadFileText(dir / "out.txt");
//     return !saw.empty();
//   })) << WhatWasSeen(dir);
::testing::AssertionResult WaitFor(const std::string& what, std::chrono::milliseconds bound,
                                   const std::function<bool(std::string& saw)>& condition,
                                   std::chrono::milliseconds every = std::chrono::milliseconds(10));
// The same for a condition with nothing to tell.
::testing::AssertionResult WaitFor(const std::string& what, std::chrono::milliseconds bound,
                                   const std::function<bool()>& condition,
                                   std::chrono::milliseconds every = std::chrono::milliseconds(10));

// The whole lines of a file (a program's standard error, say) that contain `needle`, as they
// stand now.
std::vector<std::string> LinesWith(const std::filesystem::path& path, const std::string& needle);
// Waits until there are at least `count` of them, and gives them in `lines`.
::testing::AssertionResult WaitForLines(const std::filesystem::path& path,
                                        const std::string& needle, size_t count,
                                        std::vector<std::string>& lines,
                                        std::chrono::milliseconds bound = kEndBound);

}  // namespace test
