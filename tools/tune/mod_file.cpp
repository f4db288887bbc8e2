/*
 * Turns a song into the bytes of a module after checking it against the format's limits.
 * WriteModule tests the order and, through CheckSample, the samples, and touches the output only
 * once they pass, so a refusal leaves the caller's bytes alone. It then appends in file order:
 * title, 31 sample headers, order table, tag, pattern cells, and last the sample data in the order
 * of the headers.
 */
#include "tools/tune/mod_file.h"

#include <algorithm>

namespace tune {

namespace {

// Longer text is cut at size and shorter text is padded with zeros, since the fields have fixed
// widths.
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  }
}

// High byte first, as the format wants: 428 (1ACh) is written 01 AC. The value must fit in 16
// bits.
void PutWord(std::vector<uint8_t>& out, size_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

bool CheckSample(const Sample& sample, std::string& error) {
  const std::string name = "sample " + sample.name + ": ";
  // Lengths are stored as counts of two-byte words, and 65,535 is the largest count a word can
  // hold.
  if (sample.data.size() % 2 != 0 || sample.data.size() > 2 * 0xFFFF) {
    error = name + "length must be even and at most 131,070 bytes";
    return false;
  }
  if (sample.volume > 64) {
    error = name + "volume above 64";
    return false;
  }
  if (sample.loopLength == 0) {
    // An empty sample passes, having no first word to test.
    if (sample.data.size() >= 2 && (sample.data[0] != 0 || sample.data[1] != 0)) {
      error = name + "a one-shot must begin with two zero bytes";
      return false;
    }
  } else if (sample.loopStart % 2 != 0 || sample.loopLength % 2 != 0 ||
             sample.loopStart + sample.loopLength > sample.data.size()) {
    error = name + "the loop must be even and inside the sample";
    return false;
  }
  return true;
}

}  // namespace

bool WriteModule(const Song& song, std::vector<uint8_t>& bytes, std::string& error) {
  if (song.samples.size() > kMaxSamples) {
    error = "more than 31 samples";
    return false;
  }
  if (song.order.empty() || song.order.size() > kMaxOrder) {
    error = "the order must hold 1 to 128 patterns";
    return false;
  }
  // The order is known to be non-empty here, so there is a maximum to read. With five patterns the
  // highest entry must be 4.
  const auto highest = *std::max_element(song.order.begin(), song.order.end());
  if (static_cast<size_t>(highest) + 1 != song.patterns.size()) {
    // Players count the patterns from the order, so every pattern must be played.
    error = "every pattern must appear in the order";
    return false;
  }
  for (const auto& sample : song.samples) {
    if (!CheckSample(sample, error)) return false;
  }

  bytes.clear();
  PutText(bytes, song.title, 20);
  for (size_t i = 0; i < kMaxSamples; ++i) {
    if (i >= song.samples.size()) {
      PutText(bytes, "", 22);
      PutWord(bytes, 0);
      bytes.push_back(0);  // finetune
      bytes.push_back(0);  // volume
      PutWord(bytes, 0);
      PutWord(bytes, 1);
      continue;
    }
    const Sample& sample = song.samples[i];
    PutText(bytes, sample.name, 22);
    PutWord(bytes, sample.data.size() / 2);
    bytes.push_back(0);
    bytes.push_back(sample.volume);
    // A one-shot repeats one word from the start: the two zero bytes, silence.
    PutWord(bytes, sample.loopLength == 0 ? 0 : sample.loopStart / 2);
    PutWord(bytes, sample.loopLength == 0 ? 1 : sample.loopLength / 2);
  }
  bytes.push_back(static_cast<uint8_t>(song.order.size()));
  bytes.push_back(127);  // a lower restart byte marks an older format to most players
  for (size_t i = 0; i < kMaxOrder; ++i) bytes.push_back(i < song.order.size() ? song.order[i] : 0);
  PutText(bytes, "M.K.", 4);
  for (const auto& pattern : song.patterns) {
    for (const auto& row : pattern) {
      for (const auto& cell : row) {
        // The sample number is split around the 12-bit period: sample 17, period 428 and effect
        // C40 become 11 AC 1C 40.
        bytes.push_back(static_cast<uint8_t>((cell.sample & 0xF0) | (cell.period >> 8)));
        bytes.push_back(static_cast<uint8_t>(cell.period & 0xFF));
        bytes.push_back(static_cast<uint8_t>(((cell.sample & 0x0F) << 4) | (cell.effect & 0x0F)));
        bytes.push_back(cell.parameter);
      }
    }
  }
  for (const auto& sample : song.samples) {
    for (const int8_t value : sample.data) bytes.push_back(static_cast<uint8_t>(value));
  }
  return true;
}

}  // namespace tune
