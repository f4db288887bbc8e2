#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "host/window/frame_mailbox.h"
#include "pc/keyboard.h"

namespace host {

// What the show's thread and the display's thread share. The show's thread runs the machine and
// never touches the window; the display's thread owns the window and never touches the machine.
// Everything that needs the display's thread arrives as an SDL event, and each one also wakes
// the link's own wait, in which the display's thread sleeps beside the display's connection:
// no thread sits in SDL's event wait, whose wake-up from another thread would be a message
// through the X server at every frame.
class ShowLink {
 public:
  enum class Wake : Sint32 { kFrameReady = 1, kWindowWish, kShowEnded, kBreak };

  // SDL's events must be running.
  ShowLink();
  ~ShowLink();
  ShowLink(const ShowLink&) = delete;
  ShowLink& operator=(const ShowLink&) = delete;

  FrameMailbox frames;

  // Any thread: wakes the display's thread.
  void Notify(Wake what) const;
  // The link's wake-up in an event, if it is one.
  std::optional<Wake> WakeOf(const SDL_Event& event) const;
  // Display thread: waits up to timeoutMs (forever if negative) for a wake-up since the last
  // wait, or for `alsoFd` (when not negative) to become readable. Without a window SDL's event
  // wait would poll every millisecond; this one sleeps.
  void WaitForWake(int timeoutMs, int alsoFd = -1);

  // Keys go from the window to the show, which takes them in at its next retrace as the
  // keyboard interrupt would have put them in the BIOS buffer.
  void PushKey(pc::KeyStroke key);
  void DeliverKeys(pc::KeyboardBuffer& buffer);

  // The early end (window closed, a break, a termination signal): asked for by the display's
  // side, carried out by the show's thread at its next retrace.
  void RequestEnd();
  bool EndRequested() const { return end_.load(std::memory_order_acquire); }

  // The show held (the Pause key): asked for by the display's side, it takes effect at the
  // show's next retrace, where the show's thread waits until released or ended.
  void Hold();
  void Release();
  bool HoldRequested() const { return held_.load(std::memory_order_acquire); }
  // Show thread: waits while held, until a step or a jump is asked for; false when the end was
  // asked for.
  bool WaitWhileHeld();
  // While held: lets the show run one more frame, and hold again.
  void Step();

  // A jump of the player (a chapter, the start, a step back), asked for by the display's side;
  // the show's thread takes it at its next retrace, held or not.
  void RequestJump(uint64_t frame);
  std::optional<uint64_t> TakeJump();
  // The frame the player moves from: a jump's target while it is under way, else the latest
  // retrace's.
  uint64_t Position() const;
  // Show thread: `frame` is on screen; a jump to it has arrived there.
  void Landed(uint64_t frame) { position_.compare_exchange_strong(frame, 0); }

  // The show's latest retrace: the frame on screen from then on, changed or not.
  void Retraced(uint64_t frame) { retraced_.store(frame, std::memory_order_release); }
  uint64_t LastRetrace() const { return retraced_.load(std::memory_order_acquire); }

  // Show thread: asks for the window to be opened or closed and waits until it is done. False
  // when the end was asked for in the meantime.
  bool WantWindow(bool open);
  // Display thread: the wish waiting to be granted, and its grant.
  std::optional<bool> PendingWindowWish();
  void GrantWindowWish();

 private:
  Uint32 eventType_;
  std::atomic<bool> end_{false};
  std::atomic<bool> held_{false};
  std::atomic<uint64_t> retraced_{0};

  int wakeFd_;  // an eventfd counting the wake-ups since the last wait

  // For the window's wishes, the hold and the end alike.
  std::mutex windowMutex_;
  std::condition_variable windowGranted_;
  std::optional<bool> windowWish_;
  int steps_ = 0;
  std::optional<uint64_t> jump_;
  std::atomic<uint64_t> position_{0};  // a jump's target, 0 when none is under way

  std::mutex keyMutex_;
  std::deque<pc::KeyStroke> keys_;
};

}  // namespace host
