/*
 * Translates key names into scan code and character pairs, and queues such pairs in a ring for the
 * program to read. Push writes at the tail; Pop takes what Peek unpacks at the head, and ReadKey
 * builds on Pop. The ring has no lock, so pushes and reads must not overlap on different threads.
 */
#include "pc/keyboard.h"

#include <string>

namespace pc {

std::optional<KeyStroke> KeyByName(std::string_view name) {
  static constexpr std::string_view kLetters = "qwertyuiopasdfghjklzxcvbnm";
  // Scan codes of the letter keys in the order of kLetters, row by row on the keyboard.
  static constexpr uint8_t kLetterScans[26] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                                               0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                                               0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
  if (name == "space") return KeyStroke{0x39, ' '};
  if (name == "enter") return KeyStroke{0x1C, 0x0D};
  if (name == "escape") return KeyStroke{0x01, 0x1B};
  if (name == "up") return KeyStroke{0x48, 0};
  if (name == "down") return KeyStroke{0x50, 0};
  if (name == "left") return KeyStroke{0x4B, 0};
  if (name == "right") return KeyStroke{0x4D, 0};
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'a' && c <= 'z') {
      return KeyStroke{kLetterScans[kLetters.find(c)], static_cast<uint8_t>(c)};
    }
    if (c >= '1' && c <= '9')
      return KeyStroke{static_cast<uint8_t>(0x02 + (c - '1')), static_cast<uint8_t>(c)};
    if (c == '0') return KeyStroke{0x0B, '0'};
  }
  // A lone "f" has already returned as a letter, so digits holds at least one character here, and
  // the two-digit limit keeps std::stoi in range.
  if (name.size() >= 2 && name[0] == 'f') {
    const std::string digits(name.substr(1));
    if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 2) {
      const int n = std::stoi(digits);
      // A leading zero is refused, so "f01" is no key; "f10" gives 0x3B + 9 = 0x44.
      if (n >= 1 && n <= 10 && digits[0] != '0') {
        return KeyStroke{static_cast<uint8_t>(0x3B + n - 1), 0};
      }
    }
  }
  return std::nullopt;
}

// One slot stays unused so that equal indices can only mean empty: with head 0 and tail 15, next
// is 0 and the key is dropped.
bool KeyboardBuffer::Push(KeyStroke key) {
  const int next = (tail_ + 1) % kSlots;
  if (next == head_) return false;
  ring_[static_cast<size_t>(tail_)] = static_cast<uint16_t>((key.scan << 8) | key.character);
  tail_ = next;
  return true;
}

std::optional<KeyStroke> KeyboardBuffer::Peek() const {
  if (Empty()) return std::nullopt;
  const uint16_t word = ring_[static_cast<size_t>(head_)];
  return KeyStroke{static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)};
}

std::optional<KeyStroke> KeyboardBuffer::Pop() {
  auto key = Peek();
  if (key) head_ = (head_ + 1) % kSlots;
  return key;
}

uint8_t KeyboardBuffer::ReadKey() {
  if (pendingScan_) {
    const uint8_t scan = *pendingScan_;
    pendingScan_.reset();
    return scan;
  }
  const auto key = Pop();
  if (!key) return 0;
  // The scan code waits for the next call: "up" gives 0, then 0x48.
  if (key->character == 0) pendingScan_ = key->scan;
  return key->character;
}

}  // namespace pc
