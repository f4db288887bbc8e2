/*
 * Plays a four-channel module through libxmp as 8-bit unsigned mono samples. Start reads and
 * checks the file, builds a Player and starts the output, which then pulls blocks through
 * MusicKit::Render until Stop. The player is handed over and freed under the mutex that Render
 * also takes, so the output's thread sees either a complete player or none. A failure to load or
 * play leaves nothing playing, gives a nonzero status and sends its reason to Trouble.
 */
#include "pc/music_kit.h"

#include <xmp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "pc/sound_speaker.h"

namespace pc {

namespace {

constexpr uint8_t kSilence = 0x80;
constexpr int kChannels = 4;

// Reads the whole file: kMusicPlaying when it is in bytes, or why not.
uint16_t ReadWhole(const std::filesystem::path& file, std::vector<uint8_t>& bytes,
                   std::string& why) {
  // The error_code forms keep a file system failure from throwing, so it can become a status and a
  // reason.
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  if (!std::filesystem::exists(status)) {
    why = "not found";
    return kMusicNotLoaded;
  }
  if (std::filesystem::is_directory(status)) {
    why = "is a folder, not a module";
    return kMusicNotLoaded;
  }
  if (!std::filesystem::is_regular_file(status)) {
    why = "is not a regular file";
    return kMusicNotLoaded;
  }
  const auto size = std::filesystem::file_size(file, error);
  if (error) {
    why = "unreadable";
    return kMusicNotLoaded;
  }
  // The limit is tested before the buffer is sized, so an oversized file costs no allocation; a
  // file of exactly kMaxModuleBytes still passes.
  if (size > kMaxModuleBytes) {
    why = "too big for the memory";
    return kMusicOutOfMemory;
  }
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    why = "too big for the memory";
    return kMusicOutOfMemory;
  }
  std::ifstream in(file, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The count is compared with the size taken earlier, so a file that shrank in between is
  // refused. An empty file gets through here and fails in CheckModule.
  if (!in || in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    why = "unreadable";
    return kMusicNotLoaded;
  }
  return kMusicPlaying;
}

}  // namespace

// Adds up the size the header calls for and compares it with the bytes present; extra bytes at the
// end are accepted. The header length test comes first because every fixed offset below relies on
// it.
bool CheckModule(std::span<const uint8_t> bytes, std::string& why) {
  constexpr size_t kSongLengthAt = 950;
  constexpr size_t kOrderAt = 952;
  constexpr size_t kSignatureAt = 1080;
  constexpr size_t kHeaderBytes = 1084;
  constexpr size_t kPatternBytes = 64 * 4 * 4;
  if (bytes.size() < kHeaderBytes) {
    why = "not a module";
    return false;
  }
  const std::string_view signature(reinterpret_cast<const char*>(&bytes[kSignatureAt]), 4);
  if (signature != "M.K." && signature != "M!K!" && signature != "FLT4" && signature != "4CHN") {
    why = "not a four-channel module";
    return false;
  }
  size_t size = kHeaderBytes;
  size_t sampleBytes = 0;
  for (size_t i = 0; i < 31; ++i) {
    // Sample headers are 30 bytes each after the 20-byte title, with the length at offset 22 as a
    // big-endian count of 16-bit words: bytes 0x10 0x00 mean 4096 words, or 8192 bytes.
    const size_t at = 20 + 30 * i + 22;
    sampleBytes += 2 * ((static_cast<size_t>(bytes[at]) << 8) | bytes[at + 1]);
  }
  size += sampleBytes;
  const auto order = bytes.begin() + kOrderAt;
  // All 128 order entries count, even those past the song length. Patterns are numbered from 0, so
  // a highest entry of 9 means 10 patterns, or 10,240 bytes.
  size += kPatternBytes * (static_cast<size_t>(*std::max_element(order, order + 128)) + 1);
  if (bytes.size() < size) {
    why = "cut short";
    return false;
  }
  // A module like these loads, and plays nothing.
  if (bytes[kSongLengthAt] == 0) {
    why = "the song has no positions";
    return false;
  }
  if (sampleBytes == 0) {
    why = "every sample is empty";
    return false;
  }
  return true;
}

// One loaded module in libxmp, and the device's character on its way out. Owns the context,
// the module and the running player; hands out libxmp's frames in blocks of any size.
class MusicKit::Player {
 public:
  Player() : context_(xmp_create_context()) {}
  // Undoes the steps in reverse order: player, module, context. The two flags let a Player that
  // failed halfway through Load or Begin be destroyed as well.
  ~Player() {
    if (context_ == nullptr) return;
    if (started_) xmp_end_player(context_);
    if (loaded_) xmp_release_module(context_);
    xmp_free_context(context_);
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // kMusicPlaying once the module is loaded, or why not.
  uint16_t Load(std::vector<uint8_t> bytes, std::string& why) {
    if (context_ == nullptr) {
      why = "no memory for the player";
      return kMusicOutOfMemory;
    }
    if (!CheckModule(bytes, why)) return kMusicNotLoaded;
    // The bytes move into the member so that the buffer libxmp was given lives as long as the
    // Player.
    bytes_ = std::move(bytes);
    const int error =
        xmp_load_module_from_memory(context_, bytes_.data(), static_cast<long>(bytes_.size()));
    if (error != 0) {
      if (error == -XMP_ERROR_SYSTEM && xmp_syserrno() == ENOMEM) {
        why = "too big for the memory";
        return kMusicOutOfMemory;
      }
      why = "not a module";
      return kMusicNotLoaded;
    }
    // Set before the channel check, so a module refused there is still released by the destructor.
    loaded_ = true;
    xmp_module_info info{};
    xmp_get_module_info(context_, &info);
    if (info.mod == nullptr || info.mod->chn != kChannels) {
      why = "not a four-channel module";
      return kMusicNotLoaded;
    }
    return kMusicPlaying;
  }

  // Needs a successful Load first. False means libxmp would not start at this rate.
  bool Begin(int16_t device, int rate, bool repeat, const std::array<uint8_t, 4>& volumes) {
    const bool speaker = device == kPcSpeaker;
    // The speaker path takes signed 16-bit samples because SpeakerCharacter does its own reduction
    // to bytes; the other device gets unsigned 8-bit samples straight from libxmp.
    const int format = XMP_FORMAT_MONO | (speaker ? 0 : XMP_FORMAT_8BIT | XMP_FORMAT_UNSIGNED);
    if (xmp_start_player(context_, rate, format) != 0) return false;
    started_ = true;
    // libxmp takes these only from a running player.
    xmp_set_player(context_, XMP_PLAYER_INTERP, speaker ? XMP_INTERP_NEAREST : XMP_INTERP_LINEAR);
    for (int channel = 0; channel < kChannels; ++channel) {
      // Scales 0 to 255 onto libxmp's 0 to 100, rounded to nearest: 255 gives 100 and 128 gives
      // 50.
      const int volume = (volumes[static_cast<size_t>(channel)] * 100 + 127) / 255;
      xmp_channel_vol(context_, channel, volume);
    }
    repeat_ = repeat;
    if (speaker) speaker_.emplace(rate);
    return true;
  }

  // Always fills the whole block. A frame may span several calls, and one call may use several
  // frames; frame_ and left_ carry the position between them.
  void Render(uint8_t* out, size_t count) {
    while (count > 0) {
      if (left_ == 0 && !NextFrame()) {
        std::memset(out, kSilence, count);
        return;
      }
      size_t n = 0;
      if (speaker_) {
        int16_t block[256];
        // Here n counts samples while left_ counts bytes. With 600 bytes left and 1000 samples
        // wanted, the first turn converts 256 samples and the next the remaining 44.
        n = std::min({count, left_ / 2, std::size(block)});
        std::memcpy(block, frame_, n * 2);
        speaker_->Convert(block, out, n);
        frame_ += n * 2;
        left_ -= n * 2;
      } else {
        n = std::min(count, left_);
        std::memcpy(out, frame_, n);
        frame_ += n;
        left_ -= n;
      }
      out += n;
      count -= n;
    }
  }

 private:
  // The next frame of the song (one tick of the player), or false once a song played once
  // has ended. Its end is silence here: libxmp would pad with zero bytes, which in unsigned
  // samples is the loudest negative value, not silence.
  bool NextFrame() {
    // The end is final: later calls give silence without asking libxmp for another frame.
    if (ended_) return false;
    xmp_frame_info info{};
    if (xmp_play_frame(context_) != 0) {
      ended_ = true;
      return false;
    }
    xmp_get_frame_info(context_, &info);
    // A loop count above zero means the song has wrapped, so in a play-once run this frame already
    // belongs to the second pass and is dropped unheard.
    if ((!repeat_ && info.loop_count > 0) || info.buffer_size <= 0) {
      ended_ = true;
      return false;
    }
    // This points into libxmp's own buffer, which the next xmp_play_frame reuses, so a new frame
    // may be fetched only once left_ is 0.
    frame_ = static_cast<const uint8_t*>(info.buffer);
    left_ = static_cast<size_t>(info.buffer_size);
    // A 16-bit frame always holds whole samples; never split one.
    if (speaker_) left_ &= ~size_t{1};
    return left_ > 0;
  }

  xmp_context context_;
  std::vector<uint8_t> bytes_;
  bool loaded_ = false;
  bool started_ = false;
  bool repeat_ = true;
  bool ended_ = false;
  std::optional<SpeakerCharacter> speaker_;
  const uint8_t* frame_ = nullptr;
  size_t left_ = 0;  // bytes of the current frame not yet handed out
};

MusicKit::MusicKit() = default;

MusicKit::~MusicKit() { Stop(); }

// The old output is stopped before the pointer changes, since Stop works through output_. Clearing
// the detection makes the next Start ask the new output.
void MusicKit::SetOutput(SoundOutput* output) {
  if (output == output_) return;
  Stop();
  output_ = output;
  detected_ = false;
  found_ = false;
}

void MusicKit::Detect() {
  detected_ = true;
  found_ = output_ != nullptr && output_->Present();
}

int MusicKit::Levels() const {
  return device_ == kPcSpeaker ? SpeakerCharacter::Levels(rate_) : 256;
}

void MusicKit::Trouble(std::string_view what) const {
  if (onTrouble) onTrouble(what);
}

uint16_t MusicKit::Start(int16_t device, int16_t rate, uint16_t /*option*/, uint16_t playMode,
                         const std::filesystem::path& file) {
  // Stored before any check, so even a refused Start changes what Device, Rate and Levels report.
  device_ = device;
  rate_ = rate;
  if (playing_) return kMusicAlreadyPlaying;
  if (device != kPcSpeaker && device != kSoundBlaster) {
    Trouble("sound device " + std::to_string(device) + " unknown; the show runs silent");
    return kMusicNotLoaded;
  }
  // The answer is kept, so later Starts do not ask the output again until SetOutput clears it or
  // Detect is called.
  if (!detected_) Detect();
  if (!found_) {
    Trouble("no sound output found; the show runs silent");
    return kMusicNotLoaded;
  }

  std::string why;
  std::vector<uint8_t> bytes;
  uint16_t status = ReadWhole(file, bytes, why);
  std::unique_ptr<Player> player;
  if (status == kMusicPlaying) {
    player = std::make_unique<Player>();
    status = player->Load(std::move(bytes), why);
  }
  if (status != kMusicPlaying) {
    Trouble(file.filename().string() + ": " + why + "; the show runs silent");
    return status;
  }
  if (!player->Begin(device, rate, playMode == kPlayModeRepeat, volumes_)) {
    Trouble("the music cannot be mixed at " + std::to_string(rate) + " Hz; the show runs silent");
    return kMusicNotLoaded;
  }
  {
    // The player is in place before the output starts, because Render may be called from then on.
    // The lock is released before output_->Start, so a Render during that call does not block on
    // it.
    std::lock_guard lock(mutex_);
    player_ = std::move(player);
  }
  if (!output_->Start(*this, rate)) {
    std::lock_guard lock(mutex_);
    player_.reset();
    Trouble("the sound output cannot be opened; the show runs silent");
    return kMusicNotLoaded;
  }
  playing_ = true;
  return kMusicPlaying;
}

void MusicKit::Stop() {
  if (!playing_) return;
  // The output lets go of the kit first, so the module is never freed under a running mix.
  output_->Stop();
  // Taken only after the output has stopped: held across output_->Stop(), it would deadlock with
  // an output that waits there for a Render in progress.
  std::lock_guard lock(mutex_);
  player_.reset();
  playing_ = false;
}

void MusicKit::Render(uint8_t* samples, size_t count) {
  std::lock_guard lock(mutex_);
  if (player_) {
    player_->Render(samples, count);
  } else {
    std::memset(samples, kSilence, count);
  }
}

}  // namespace pc
