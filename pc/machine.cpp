/*
 * Binds one installed Machine to the free functions through which the program reaches ports, video
 * memory, keyboard, console, files, clock and music. RunProgram installs the machine, calls the
 * entry and turns a ProgramExit into an exit code. Polling the input status port drives time:
 * ReadInputStatus counts the frame and calls the host, which may end the run by throwing. A failed
 * file call goes through FileError to Stop, which prints the run-time error line, records
 * runTimeStop and throws back to RunProgram.
 */
#include "pc/machine.h"

#include <dlfcn.h>

#include <cstdio>

#include "pc/dos.h"
#include "pc/program_exit.h"
#include "pc/rom_font.h"

namespace pc {

namespace {

// Null until InstallMachine runs. The free functions below use it unchecked, so a machine must be
// installed before the first of them is called, and must outlive the last call.
Machine* installed = nullptr;

constexpr uint8_t kRetraceBits = 0x09;  // vertical retrace, and the display is blanked

constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}

}  // namespace

// Multiplies before it divides, so the integer division loses less than one hundredth in total and
// no error builds up: frame 70 gives 12572000 / 125875 = 99 hundredths.
TimeOfDay NullHost::Now(const Machine& machine) {
  // 70.086 frames a second: a frame is 1796/125875 of a second.
  return FromHundredths(machine.Frame() * 100 * 1796 / 125875);
}

Machine::Machine(Host& host, std::istream& in, std::ostream& out)
    : console(in, out), host_(&host) {}

uint8_t Machine::ReadInputStatus() {
  if (inRetrace_) {
    inRetrace_ = false;
    sawNoRetrace_ = false;
    return kRetraceBits;
  }
  if (!sawNoRetrace_) {
    sawNoRetrace_ = true;
    return 0;
  }
  // The state and the frame count are settled before the host is called, so the host sees the new
  // Frame() and a ProgramExit thrown from it leaves them consistent.
  sawNoRetrace_ = false;
  ++frame_;
  host_->Retrace(*this);
  return kRetraceBits;
}

// Any mode but 13h loads the text registers, yet VideoMode() still reports the number asked for.
// The host hears of the change last, when the adapter already holds the new state.
void Machine::SetVideoMode(uint8_t mode) {
  videoMode_ = mode;
  if (mode == 0x13) {
    vga.LoadMode13h();
    Event("mode 13");
  } else {
    vga.LoadTextMode();
    Event(mode == 3 ? "mode 3" : "mode other");
  }
  host_->ModeSet(*this, mode);
}

Machine& TheMachine() { return *installed; }
void InstallMachine(Machine* machine) { installed = machine; }

int RunProgram(Machine& machine, void (*entry)()) {
  InstallMachine(&machine);
  try {
    entry();
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return 0;
}

// The program's view of the machine.

void Out(uint16_t port, uint8_t value) {
  if (installed->onPortWrite) installed->onPortWrite(port, value);
  installed->vga.Out(port, value);
}

void OutW(uint16_t port, uint16_t value) {
  // The hook gets the same split that OutWord makes, low byte first: 0x0F02 to port 0x3C4 is
  // reported as 0x02 to 0x3C4, then 0x0F to 0x3C5.
  if (installed->onPortWrite) {
    installed->onPortWrite(port, static_cast<uint8_t>(value & 0xFF));
    installed->onPortWrite(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
  }
  installed->vga.OutWord(port, value);
}

uint8_t In(uint16_t port) {
  if (port == 0x3DA) return installed->ReadInputStatus();
  return installed->vga.In(port);
}

void VideoPoke(uint16_t offset, uint8_t value) { installed->vga.WriteWindow(offset, value); }
uint8_t VideoPeek(uint16_t offset) { return installed->vga.ReadWindow(offset); }

// Compares linear addresses, so different segment and offset pairs for one byte agree: A001:0000
// and A000:0010 both read window offset 0x0010, the low 16 bits of 0xA0010. A read in the window
// also loads the adapter's latches. Addresses outside the font and the window give 0.
uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  const uint32_t at = Linear(segment, offset);
  const uint32_t font = Linear(Machine::kFontSegment, Machine::kFontOffset);
  if (at >= font && at < font + kRomFont.size()) return kRomFont[at - font];
  if (at >= 0xA0000 && at < 0xB0000) return installed->vga.ReadWindow(static_cast<uint16_t>(at));
  return 0;
}

void BiosSetVideoMode(uint8_t mode) { installed->SetVideoMode(mode); }

void BiosFontAddress(uint8_t which, uint16_t& segment, uint16_t& offset) {
  // Only the 8 x 8 font of characters 0 to 127 (BH = 3) is kept.
  (void)which;
  segment = Machine::kFontSegment;
  offset = Machine::kFontOffset;
}

// Looks at the buffer alone: between the two codes of a last extended key this is false while
// KeyPressed is true.
bool BiosKeystroke() { return !installed->keyboard.Empty(); }
bool KeyPressed() { return installed->keyboard.KeyPressed(); }
uint8_t ReadKey() { return installed->keyboard.ReadKey(); }

void ConsoleWrite(const std::string& text) { installed->console.Write(text); }
void ConsoleWriteLine(const std::string& text) { installed->console.WriteLine(text); }
bool ConsoleReadLine(std::string& line) { return installed->console.ReadLine(line); }

// Subtracts the load base of the module that holds the address, so the text does not change with
// where the system loads it: offset 0x12345 gives "0001:2345". If dladdr finds no module, the low
// 32 bits of the plain address are shown.
std::string CodeLocation(const void* where) {
  uintptr_t offset = reinterpret_cast<uintptr_t>(where);
  Dl_info info{};
  if (dladdr(where, &info) != 0 && info.dli_fbase != nullptr) {
    offset -= reinterpret_cast<uintptr_t>(info.dli_fbase);
  }
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>((offset >> 16) & 0xFFFF),
                static_cast<unsigned>(offset & 0xFFFF));
  return text;
}

namespace {

[[noreturn]] void Stop(RunTimeStop stop, const void* where) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", stop.code);
  installed->console.WriteLine("Runtime error " + std::string(number) + " at " +
                               CodeLocation(where) + ".");
  const int code = stop.code;
  installed->runTimeStop = std::move(stop);
  throw ProgramExit{code};
}

// The stop of a failed file operation, with the file it failed on.
[[noreturn]] void FileError(int code, const void* where) {
  Stop({code, installed->files.LastFailure()}, where);
}

}  // namespace

void RunError(int code, const void* where) { Stop({code, std::nullopt}, where); }

// A macro, since the return address must be taken in the file routine itself. Those routines are
// noinline for the same reason: inlined, they would report the caller of their caller.
#define KORVID_CALLER __builtin_extract_return_addr(__builtin_return_address(0))

__attribute__((noinline)) void FileOpen(DosFile& file, const std::string& name) {
  if (const int error = installed->files.Open(file, name)) FileError(error, KORVID_CALLER);
}

__attribute__((noinline)) uint32_t FileSize(DosFile& file) {
  uint32_t size = 0;
  if (const int error = installed->files.Size(file, size)) FileError(error, KORVID_CALLER);
  return size;
}

__attribute__((noinline)) void FileSeek(DosFile& file, uint32_t position) {
  if (const int error = installed->files.Seek(file, position)) FileError(error, KORVID_CALLER);
}

__attribute__((noinline)) void BlockRead(DosFile& file, void* buffer, uint32_t count) {
  uint32_t read = 0;
  int error = installed->files.Read(file, buffer, count, read);
  // This form has no count to hand back, so a short read becomes error 100. It is noted in the
  // file layer first, because FileError takes the file from LastFailure. The overload below leaves
  // a short count to its caller.
  if (error == 0 && read < count) {
    installed->files.NoteShortRead(file);
    error = 100;
  }
  if (error) FileError(error, KORVID_CALLER);
}

__attribute__((noinline)) void BlockRead(DosFile& file, void* buffer, uint32_t count,
                                         uint32_t& read) {
  if (const int error = installed->files.Read(file, buffer, count, read)) {
    FileError(error, KORVID_CALLER);
  }
}

__attribute__((noinline)) void FileClose(DosFile& file) {
  if (const int error = installed->files.Close(file)) FileError(error, KORVID_CALLER);
}

TimeOfDay GetTime() { return installed->host().Now(*installed); }

void MusicDetect() {
  installed->Event("music detect");
  installed->music.Detect();
}

void MusicSetVolumes(uint8_t channel1, uint8_t channel2, uint8_t channel3, uint8_t channel4) {
  installed->Event("music volumes");
  installed->music.SetVolumes({channel1, channel2, channel3, channel4});
}

void MusicStart(uint16_t& status, int16_t device, int16_t rate, uint16_t option, uint16_t playMode,
                const std::string& fileName) {
  installed->Event("music start");
  status = installed->music.Start(device, rate, option, playMode,
                                  installed->files.Directory() / fileName);
}

void MusicStop() {
  installed->Event("music stop");
  installed->music.Stop();
}

}  // namespace pc
