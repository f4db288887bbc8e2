#include "host/window/sdl_audio.h"

#include <algorithm>

namespace host {

SdlAudio::SdlAudio() : initialised_(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}

SdlAudio::~SdlAudio() {
  Stop();
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::Present() {
  // A count below zero means the driver cannot list its devices; opening one may still work.
  return initialised_ && SDL_GetNumAudioDevices(0) != 0;
}

int SdlAudio::BlockSamples(int rate) {
  int samples = 64;
  while (samples * 2 <= rate / 60) samples *= 2;
  return samples;
}

bool SdlAudio::Start(pc::SoundSource& source, int rate) {
  if (!initialised_ || device_ != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_U8;
  wanted.channels = 1;
  wanted.samples = static_cast<Uint16>(BlockSamples(rate));
  wanted.callback = &SdlAudio::Fill;
  wanted.userdata = this;
  source_ = &source;
  SDL_AudioSpec got{};
  // No changes allowed: SDL converts the kit's format and rate to the device's.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
  if (device_ == 0) {
    source_ = nullptr;
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::Stop() {
  if (device_ == 0) return;
  // Paused first, then closed: once closing returns, the callback has finished for good.
  SDL_PauseAudioDevice(device_, 1);
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  source_ = nullptr;
}

void SdlAudio::Hold(bool held) {
  if (device_ != 0) SDL_PauseAudioDevice(device_, held ? 1 : 0);
}

void SdlAudio::SetVolume(int percent) { volume_.store(std::clamp(percent, 0, 100)); }

void SdlAudio::Scale(Uint8* samples, size_t count, int percent) {
  for (size_t i = 0; i < count; ++i) {
    const int swing = (samples[i] - 0x80) * percent;
    // Rounded half away from the silence, so that 100% is every sample as it was.
    samples[i] = static_cast<Uint8>(0x80 + (swing >= 0 ? swing + 50 : swing - 50) / 100);
  }
}

void SdlAudio::Fill(void* self, Uint8* stream, int length) {
  // SDL hands over the buffer as it was: every byte is written. The music is made even when
  // muted, so that it goes on in step with the frames.
  auto* audio = static_cast<SdlAudio*>(self);
  const auto count = static_cast<size_t>(length);
  audio->source_->Render(stream, count);
  const int percent = audio->muted_.load() ? 0 : audio->volume_.load();
  if (percent < 100) Scale(stream, count, percent);
}

}  // namespace host
