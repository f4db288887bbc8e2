// korvid: the show in a window, at the adapter's 70.086 frames a second.

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "host/files/local_time.h"
#include "host/files/long_options.h"
#include "host/files/run_time_stop.h"
#include "host/files/show_folder.h"
#include "host/files/standard_streams.h"
#include "host/files/version.h"
#include "host/player/chapters.h"
#include "host/player/show_runs.h"
#include "host/window/failure_notice.h"
#include "host/window/options.h"
#include "host/window/window_program.h"
#include "pc/machine.h"

namespace {

constexpr int kUsageExit = 64;
constexpr int kUnavailableExit = 69;

// The answers given with --sound, read by the show as if typed: each line goes to the output
// when the show takes it, after its question, as the terminal would have echoed it.
class TypedLines : public std::streambuf {
 public:
  TypedLines(const std::string& text, std::ostream& echo) : echo_(echo) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) lines_.push_back(line + "\n");
  }

 protected:
  int_type underflow() override {
    if (next_ == lines_.size()) return traits_type::eof();
    std::string& line = lines_[next_++];
    echo_ << line << std::flush;
    setg(line.data(), line.data(), line.data() + line.size());
    return traits_type::to_int_type(line[0]);
  }

 private:
  std::ostream& echo_;
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

std::string ProgramName(const char* argv0) {
  const std::string path = argv0 != nullptr && *argv0 != '\0' ? argv0 : "korvid";
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  host::OpenMissingStandardStreams();
  // The console's output is only a copy of what the show says: a terminal or pipe that goes
  // away ends those writes, not the show.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
  // Every failure is one line; started from the menu, also a message box.
  const host::FailureNotice failure(program);
  std::string error;
  const auto options = host::ParseWindowOptions(argc, argv, error);
  if (!options) {
    failure.Tell(error);
    std::cerr << host::WindowUsage(program);
    return kUsageExit;
  }
  if (options->help) {
    std::cout << host::WindowUsage(program);
    return 0;
  }
  if (options->version) {
    std::cout << "korvid " << host::kVersion << '\n';
    return 0;
  }
  if (options->chapters) {
    std::cout << host::ChapterTable();
    return 0;
  }
  host::ShowPlan plan;
  plan.loop = options->loop;
  plan.start = options->start;
  plan.keys = options->keys;
  if (const char* time = std::getenv(host::kTestTimeVariable)) {
    plan.clock = host::ParseTimeOfDay(time);
    if (!plan.clock) {
      failure.Tell(std::string(host::kTestTimeVariable) + "=" + host::Quoted(time) +
                   ": expected HH:MM:SS.hh");
      return kUsageExit;
    }
  }
  const auto showFolder = host::ChooseShowFolder(options->showDir, error);
  if (!showFolder) {
    failure.Tell(error);
    return kUsageExit;
  }

  host::WindowProgram window;
  if (!window.Ok()) {
    std::cerr << program << ": " << window.Error() << '\n';
    return kUnavailableExit;
  }

  TypedLines answers(options->sound ? host::TypedAnswers(*options->sound) : "", std::cout);
  std::istream typed(&answers);

  window.Host().KeepWindowOpen(options->loop);
  host::ShowRunner runner = window.Runner(*showFolder);
  runner.trouble = [&program](std::string_view what) {
    std::cerr << program << ": " << host::Printable(what) << '\n';
  };
  std::optional<std::string> stopLine;  // the last run's run-time error stop, told
  runner.end = [&stopLine](pc::Machine& machine) {
    stopLine.reset();
    if (machine.runTimeStop) {
      stopLine = host::DescribeRunTimeStop(*machine.runTimeStop, machine.console.LastLine());
    }
  };

  host::DisplaySettings settings;
  settings.program = program;
  settings.fail = [&failure](const std::string& line) { failure.Tell(line); };
  settings.window = {options->fullScreen,  options->windowWidth, options->windowHeight,
                     options->windowGiven, options->scaling,     options->look};
  const int exitCode = window.Run(settings, [&] {
    return host::PlayShow(runner, plan, options->sound ? typed : std::cin, std::cout);
  });
  // The run-time's own line is on standard output; what it means, and for which file, here.
  if (stopLine) failure.Tell(*stopLine);
  return exitCode;
}
