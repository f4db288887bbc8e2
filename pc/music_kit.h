#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "pc/sound_output.h"

namespace pc {

// What Start reports in the program's status word.
inline constexpr uint16_t kMusicPlaying = 0;
inline constexpr uint16_t kMusicNotLoaded = 1;  // no module, or nothing to play it on
inline constexpr uint16_t kMusicAlreadyPlaying = 2;
inline constexpr uint16_t kMusicOutOfMemory = 4;

// The kit's device numbers.
inline constexpr int16_t kPcSpeaker = 0;
inline constexpr int16_t kSoundBlaster = 7;

// Play mode 4: when the song ends it starts again from its first position. Any other mode
// plays it once, then silence.
inline constexpr uint16_t kPlayModeRepeat = 4;

// The largest module the kit takes into memory; a bigger file is "not enough memory".
inline constexpr std::uintmax_t kMaxModuleBytes = 16u << 20;

// The check a module passes before libxmp sees it: a four-channel module of 31 samples whose file
// holds every pattern and sample byte its header counts (libxmp would play a cut-off file with
// the missing sound left out, where a short read is a failed load), with a song of at least one
// position and at least one sample that holds sound. False with the reason in why.
bool CheckModule(std::span<const uint8_t> bytes, std::string& why);

// The music player the program hands its module to: loads a MOD module with libxmp and mixes
// it, in the chosen device's character, for the sound output the host gives it. The output
// pulls the samples on its own thread (the timer interrupt of the real kit); every libxmp call
// is made under the kit's lock.
class MusicKit final : public SoundSource {
 public:
  MusicKit();
  ~MusicKit() override;
  MusicKit(const MusicKit&) = delete;
  MusicKit& operator=(const MusicKit&) = delete;

  // The host's output, or none. The output must outlive the kit, or the kit must be stopped
  // first. Stops the music when it changes.
  void SetOutput(SoundOutput* output);
  // One-line notices of why the show runs silent, for the host to show where it likes.
  std::function<void(std::string_view)> onTrouble;

  // Looks for the sound output.
  void Detect();
  // The four channel volumes, 255 full; they apply from the next Start on.
  void SetVolumes(const std::array<uint8_t, 4>& volumes) { volumes_ = volumes; }
  // Loads the whole module file and starts playing it at rate samples a second on device
  // (kPcSpeaker or kSoundBlaster); returns at once with the status word's value. option is
  // the real kit's effect switch; 0 (off) is the only value it knows.
  uint16_t Start(int16_t device, int16_t rate, uint16_t option, uint16_t playMode,
                 const std::filesystem::path& file);
  // Stops the output and frees the module; nothing happens when nothing plays.
  void Stop();

  bool Playing() const { return playing_; }
  // What the last Start asked for.
  int16_t Device() const { return device_; }
  int16_t Rate() const { return rate_; }
  // The number of distinct sample values the device can play at the last Start's rate.
  int Levels() const;

  // SoundSource: the next samples of the music, or silence when none plays.
  void Render(uint8_t* samples, size_t count) override;

 private:
  class Player;

  void Trouble(std::string_view what) const;

  SoundOutput* output_ = nullptr;
  bool detected_ = false;
  bool found_ = false;
  bool playing_ = false;
  std::array<uint8_t, 4> volumes_{255, 255, 255, 255};
  int16_t device_ = kPcSpeaker;
  int16_t rate_ = 0;

  std::mutex mutex_;
  std::unique_ptr<Player> player_;  // under mutex_
};

}  // namespace pc
