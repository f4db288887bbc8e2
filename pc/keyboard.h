#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

// One keystroke as the BIOS stores it: the scan code and the character (0 for an extended key).
struct KeyStroke {
  uint8_t scan = 0;
  uint8_t character = 0;
};

// The key names the hosts understand ("space", "enter", "escape", "a" to "z", "0" to "9",
// "up", "down", "left", "right", "f1" to "f10").
std::optional<KeyStroke> KeyByName(std::string_view name);

// The BIOS keyboard buffer: a ring of 16 words of which 15 hold keys, filled by the keyboard
// interrupt (the host) and emptied by the program. A full buffer drops the new key, as the
// BIOS does (it beeps).
class KeyboardBuffer {
 public:
  bool Push(KeyStroke key);
  bool Empty() const { return head_ == tail_; }
  // Interrupt 16h function 01h: the key at the head, left in the buffer.
  std::optional<KeyStroke> Peek() const;
  std::optional<KeyStroke> Pop();
  void Clear() {
    head_ = tail_ = 0;
    pendingScan_.reset();
  }

  // The run-time's keyboard routines: a key is waiting when the buffer holds one or when the
  // second code of an extended key has not been read yet. ReadKey gives 0 and then the scan
  // code for an extended key. It is only called when a key is waiting.
  bool KeyPressed() const { return pendingScan_.has_value() || !Empty(); }
  uint8_t ReadKey();

 private:
  static constexpr int kSlots = 16;
  std::array<uint16_t, kSlots> ring_{};
  int head_ = 0;
  int tail_ = 0;
  std::optional<uint8_t> pendingScan_;
};

}  // namespace pc
