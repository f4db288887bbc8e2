#pragma once

#include <SDL.h>

#include <atomic>

#include "pc/sound_output.h"

namespace host {

// The window host's sound output: an SDL audio device taking the kit's 8-bit unsigned mono
// samples at the mixing rate; SDL converts them to whatever the device plays. The device's
// thread pulls the samples in blocks of about 16 ms, so the sound lags the picture by well
// under 60 ms and never runs dry.
class SdlAudio : public pc::SoundOutput {
 public:
  SdlAudio();
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool Present() override;
  bool Start(pc::SoundSource& source, int rate) override;
  void Stop() override;
  // Holds the device where it is (the show paused), or lets it play on.
  void Hold(bool held);

  // The player's sound, for every device from now on: muted or not, and the volume in percent
  // (0 to 100), applied to the samples as the device takes them, so the music goes on where it
  // is. At 100% and not muted the samples are the kit's, as they are.
  void SetMuted(bool muted) { muted_.store(muted); }
  bool Muted() const { return muted_.load(); }
  void SetVolume(int percent);
  int Volume() const { return volume_.load(); }

  // The samples in one block the device asks for at this rate: a power of two near 16 ms.
  static int BlockSamples(int rate);
  // 8-bit unsigned samples at `percent` of their swing about the silence of 0x80.
  static void Scale(Uint8* samples, size_t count, int percent);

 private:
  static void Fill(void* self, Uint8* stream, int length);

  bool initialised_ = false;
  SDL_AudioDeviceID device_ = 0;
  pc::SoundSource* source_ = nullptr;
  std::atomic<bool> muted_{false};
  std::atomic<int> volume_{100};
};

}  // namespace host
