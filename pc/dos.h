#pragma once

// The PC as a DOS program sees it: ports, the video memory window at A000h, the BIOS video and
// keyboard services, the run-time's keyboard, console and file routines, the clock and the
// music kit. The program's own code reaches the machine only through these calls.

#include <cstdint>
#include <string>

#include "pc/clock.h"
#include "pc/files.h"

namespace pc {

// Ports, byte and word. A word written to an index port is the index followed by the data.
void Out(uint16_t port, uint8_t value);
void OutW(uint16_t port, uint16_t value);
uint8_t In(uint16_t port);

// The video memory window at segment A000h.
void VideoPoke(uint16_t offset, uint8_t value);
uint8_t VideoPeek(uint16_t offset);

// A byte anywhere in the first megabyte (segment:offset); the BIOS ROM holds the font.
uint8_t PeekByte(uint16_t segment, uint16_t offset);

// Interrupt 10h: set a video mode (AH = 0), font information (AX = 1130h; which goes in BH).
void BiosSetVideoMode(uint8_t mode);
void BiosFontAddress(uint8_t which, uint16_t& segment, uint16_t& offset);

// Interrupt 16h function 01h: whether a key is waiting in the BIOS buffer, left there.
bool BiosKeystroke();

// The run-time's keyboard routines: a key waiting; read one (0, then the scan code, for an
// extended key).
bool KeyPressed();
uint8_t ReadKey();

// The run-time's console.
void ConsoleWrite(const std::string& text);
void ConsoleWriteLine(const std::string& text);
// One line of input without its line end; false at the end of the input.
bool ConsoleReadLine(std::string& line);

// The run-time's file routines. Each tests its result at once and ends the program through
// RunError on failure, naming the caller's location.
void FileOpen(DosFile& file, const std::string& name);
uint32_t FileSize(DosFile& file);
void FileSeek(DosFile& file, uint32_t position);
// Reads exactly count bytes; fewer is run-time error 100.
void BlockRead(DosFile& file, void* buffer, uint32_t count);
// Reads up to count bytes and reports how many.
void BlockRead(DosFile& file, void* buffer, uint32_t count, uint32_t& read);
void FileClose(DosFile& file);

// The run-time error stop: writes "Runtime error NNN at SSSS:OOOO." and ends the program with
// the error number as its exit code. `where` is the return address of the failing call.
[[noreturn]] void RunError(int code, const void* where);
// The location RunError prints for a code address: its offset in the program's image.
std::string CodeLocation(const void* where);

// The clock's time of day.
TimeOfDay GetTime();

// The music kit. MusicDetect looks for the sound output. MusicSetVolumes sets the four channel
// volumes (255 full). MusicStart loads the whole module file from the current directory and
// starts playing it in the background, returning at once; status gets 0 (playing), 1 (the
// module or the output failed), 2 (already playing) or 4 (not enough memory). Device 0 is the
// PC speaker, 7 the Sound Blaster; play mode 4 repeats the song for ever.
void MusicDetect();
void MusicSetVolumes(uint8_t channel1, uint8_t channel2, uint8_t channel3, uint8_t channel4);
void MusicStart(uint16_t& status, int16_t device, int16_t rate, uint16_t option, uint16_t playMode,
                const std::string& fileName);
// The music kit's stop: nothing happens when nothing plays.
void MusicStop();

}  // namespace pc
