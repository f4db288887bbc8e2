/*
 * Polls a condition until it holds or its bound has passed, and gives a gtest result whose failure
 * text tells the time spent and what the last try saw. One loop does the waiting: the overload for
 * plain conditions and the wait for lines both hand it a lambda. The file is read afresh at each
 * try, so a program still writing to it can be followed.
 */
#include "tests/support/wait_for.h"

#include <cstdio>
#include <sstream>
#include <thread>

#include "tests/support/capture_run.h"

namespace test {

::testing::AssertionResult WaitFor(const std::string& what, std::chrono::milliseconds bound,
                                   const std::function<bool(std::string& saw)>& condition,
                                   std::chrono::milliseconds every) {
  const auto start = Clock::now();
  const auto until = start + bound;
  std::string saw;
  for (;;) {
    // Taken before the condition is tried, so that one try begins after the bound has passed: what
    // came true during the last sleep still counts, and a bound of 0 gives exactly one try.
    const bool last = Clock::now() >= until;
    saw.clear();
    if (condition(saw)) return ::testing::AssertionSuccess();
    if (last) break;
    // Cut to the time left, so that the last try comes at the bound. A condition that overran it
    // makes this negative, and sleep_for returns at once.
    std::this_thread::sleep_for(std::min<Clock::duration>(every, until - Clock::now()));
  }
  char waited[32];
  std::snprintf(waited, sizeof waited, "%.1f s",
                std::chrono::duration<double>(Clock::now() - start).count());
  return ::testing::AssertionFailure() << "gave up after " << waited << " waiting for " << what
                                       << (saw.empty() ? std::string("") : "; last saw: " + saw);
}

::testing::AssertionResult WaitFor(const std::string& what, std::chrono::milliseconds bound,
                                   const std::function<bool()>& condition,
                                   std::chrono::milliseconds every) {
  return WaitFor(
      what, bound, [&](std::string&) { return condition(); }, every);
}

std::vector<std::string> LinesWith(const std::filesystem::path& path, const std::string& needle) {
  std::vector<std::string> found;
  std::string text = ReadFileText(path);
  // With no newline at all find_last_of gives npos, and npos + 1 is 0: the whole text goes.
  text.erase(text.find_last_of('\n') + 1);  // a line still being written is not one yet
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // An empty needle is found in every line, which gives all the whole lines.
    if (line.find(needle) != std::string::npos) found.push_back(line);
  }
  return found;
}

::testing::AssertionResult WaitForLines(const std::filesystem::path& path,
                                        const std::string& needle, size_t count,
                                        std::vector<std::string>& lines,
                                        std::chrono::milliseconds bound) {
  return WaitFor(
      std::to_string(count) + " line" + (count == 1 ? "" : "s") + " with \"" + needle + "\" in " +
          path.filename().string(),
      bound,
      [&](std::string& saw) {
        lines = LinesWith(path, needle);
        saw = std::to_string(lines.size()) + (lines.empty() ? "" : ", the last: " + lines.back());
        return lines.size() >= count;
      },
      std::chrono::milliseconds(20));
}

}  // namespace test
