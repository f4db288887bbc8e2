#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// What plays: fills a block of 8-bit unsigned mono samples (0x80 is silence) at the rate its
// output was started with. Called on the output's own thread.
class SoundSource {
 public:
  virtual ~SoundSource() = default;
  virtual void Render(uint8_t* samples, size_t count) = 0;
};

// Where the music kit's sound goes: the host's audio device, or the capture program's
// recorder. The host gives one to the kit; the machine itself has none.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Whether there is an output to play on at all.
  virtual bool Present() = 0;
  // Starts taking samples from source at rate samples a second; false when the output cannot
  // be opened. source stays valid until Stop().
  virtual bool Start(SoundSource& source, int rate) = 0;
  // Stops taking samples. Once it returns, source is never called again.
  virtual void Stop() = 0;
};

}  // namespace pc
