#pragma once

#include <cstdint>
#include <functional>
#include <iostream>
#include <optional>
#include <string_view>

#include "pc/clock.h"
#include "pc/console.h"
#include "pc/files.h"
#include "pc/keyboard.h"
#include "pc/music_kit.h"
#include "pc/vga.h"

namespace pc {

class Machine;

// Where the machine meets the world: a host is told when the program begins to wait for a
// vertical retrace and when it sets a video mode, and it tells the time of day.
class Host {
 public:
  virtual ~Host() = default;
  // The program begins to wait for the retrace of the next frame (Machine::Frame() counts it).
  // Returns when that retrace has begun. May end the program by throwing ProgramExit.
  virtual void Retrace(Machine& machine) = 0;
  virtual void ModeSet(Machine& /*machine*/, uint8_t /*mode*/) {}
  virtual TimeOfDay Now(const Machine& machine) = 0;
};

// A host with no outside world: frames pass at once, the clock stands at midnight plus the
// frames at the adapter's rate. Tests run the program's procedures on it.
class NullHost : public Host {
 public:
  void Retrace(Machine& /*machine*/) override {}
  TimeOfDay Now(const Machine& machine) override;
};

// How the run-time error stop ended the program: its number, and for a file operation the file
// and the system's reason. The host tells the user from it what is wrong, beside the run-time's
// own line.
struct RunTimeStop {
  int code = 0;
  std::optional<FileFailure> file;
};

// The PC the program runs on.
class Machine {
 public:
  // The BIOS keeps its 8 x 8 font in its ROM segment; the program reads it through this address.
  static constexpr uint16_t kFontSegment = 0xF000;
  static constexpr uint16_t kFontOffset = 0xFA6E;

  explicit Machine(Host& host, std::istream& in = std::cin, std::ostream& out = std::cout);

  Vga vga;
  KeyboardBuffer keyboard;
  Console console;
  FileLayer files;
  MusicKit music;

  Host& host() { return *host_; }

  // Input Status 1. The retrace is over by the next read after it was seen; a program that
  // reads the status again after seeing no retrace is waiting for one, and the host lets the
  // time pass until the next retrace begins: frame n of the run.
  uint8_t ReadInputStatus();
  uint64_t Frame() const { return frame_; }
  // As if the program were reading the status during a retrace.
  void EnterRetrace() {
    inRetrace_ = true;
    sawNoRetrace_ = false;
  }

  void SetVideoMode(uint8_t mode);
  uint8_t VideoMode() const { return videoMode_; }

  // Every byte the program sends to a port (a word write is two), for tests that follow the
  // order of register writes.
  std::function<void(uint16_t port, uint8_t value)> onPortWrite;

  // Set when the run-time error stop ends the program.
  std::optional<RunTimeStop> runTimeStop;

  // Machine calls worth following in tests ("mode 13", "music stop", ...).
  std::function<void(std::string_view)> onEvent;
  void Event(std::string_view what) {
    if (onEvent) onEvent(what);
  }

 private:
  Host* host_;
  uint64_t frame_ = 0;
  bool inRetrace_ = false;
  bool sawNoRetrace_ = false;
  uint8_t videoMode_ = 3;
};

// The one machine the program's procedures reach. The program entry installs it.
Machine& TheMachine();
void InstallMachine(Machine* machine);

// Runs a program on the machine and gives its exit code: 0 when the entry returns, the code of
// a ProgramExit otherwise.
int RunProgram(Machine& machine, void (*entry)());

}  // namespace pc
