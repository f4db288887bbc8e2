// korvid.exe: the show in a window, at the adapter's 70.086 frames a second.

#include <iostream>

#include "driver/driver.h"
#include "host/show_folder.h"
#include "host/window/display_loop.h"
#include "host/window/early_end.h"
#include "host/window/sdl_audio.h"
#include "host/window/show_link.h"
#include "host/window/video_window.h"
#include "host/window/window_host.h"
#include "pc/machine.h"

int main() {
  host::TerminalState terminal;
  host::SignalWatcher::BlockEndingSignals();  // before any other thread starts

  // Nobody should answer the questions of a show that cannot be seen.
  host::SdlVideo video;
  if (!video.Ok()) {
    std::cerr << "korvid.exe: " << video.Error() << '\n';
    return 1;
  }

  host::SdlAudio audio;  // outlives the machine, whose music kit plays on it

  host::ShowLink link;
  host::SignalWatcher signals([&link] { link.Notify(host::ShowLink::Wake::kBreak); });

  host::WindowHost windowHost(link);
  pc::Machine machine(windowHost, std::cin, std::cout);
  machine.files.SetDirectory(host::DefaultShowFolder());
  machine.music.SetOutput(&audio);
  machine.music.onTrouble = [](std::string_view what) {
    std::cerr << "korvid.exe: " << what << '\n';
  };

  host::DisplayLoop display(link, terminal);
  return display.Run([&machine] {
    const int code = pc::RunProgram(machine, KorvidMain);
    machine.music.Stop();  // after an early end too: no sound outlives the show
    return code;
  });
}
