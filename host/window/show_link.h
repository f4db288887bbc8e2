#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "host/player/moment.h"
#include "host/window/frame_mailbox.h"
#include "host/window/preview_frames.h"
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
  // Pictures near any frame for a drag along the strip.
  PreviewFrames previews;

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
  // Show thread: the keys typed since, in the retrace of `frame`; those the buffer takes are
  // kept as the run's.
  void DeliverKeys(pc::KeyboardBuffer& buffer, uint64_t frame);
  // Show thread: a run begins, with the keys of a start with keys (which its lead-in delivers).
  void BeginKeys(const std::vector<ScheduledKey>& scheduled);
  // The keys the show took in this run up to frame `frame`'s retrace: with the frame, the moment.
  std::vector<ScheduledKey> KeysUntil(uint64_t frame) const;

  // The early end (window closed, a break, a termination signal): asked for by the display's
  // side, carried out by the show's thread at its next retrace.
  void RequestEnd();
  bool EndRequested() const { return end_.load(std::memory_order_acquire); }

  // The show held (the Pause key): asked for by the display's side, it takes effect at the
  // show's next retrace, where the show's thread waits until released or ended.
  void Hold();
  void Release();
  bool HoldRequested() const { return held_.load(std::memory_order_acquire); }
  // Show thread, held at frame `frame`: waits while held, until released or asked for a step,
  // a jump, an advance past `frame` or the end, and says which (the end first, then a jump).
  enum class Woken { kEnd, kJump, kGo, kAdvance };
  Woken WaitWhileHeld(uint64_t frame);
  // While held: lets the show run one more frame, and hold again.
  void Step();
  // Show thread: held after the show's last frame, where a step goes nowhere.
  void SetAtEnd(bool atEnd) { atEnd_.store(atEnd, std::memory_order_release); }
  bool AtEnd() const { return atEnd_.load(std::memory_order_acquire); }

  // A drag along the strip: while it lasts the show's runs keep preview pictures on the virtual
  // clock too, and the show, held, may be asked to go on unseen to a later frame of its run and
  // show that one (0: no such frame asked for).
  void SetScrubbing(bool scrubbing) { scrubbing_.store(scrubbing, std::memory_order_release); }
  bool Scrubbing() const { return scrubbing_.load(std::memory_order_acquire); }
  void AdvanceTo(uint64_t frame);
  uint64_t AdvanceTarget() const { return advance_.load(std::memory_order_acquire); }
  // Whether the run has taken keys (or has keys scheduled): its frames are not the run
  // without keys' then.
  bool HasTakenKeys() const;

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
  std::atomic<bool> atEnd_{false};
  std::atomic<bool> scrubbing_{false};
  std::atomic<uint64_t> advance_{0};
  std::atomic<uint64_t> retraced_{0};

  int wakeFd_;  // an eventfd counting the wake-ups since the last wait

  // For the window's wishes, the hold and the end alike.
  std::mutex windowMutex_;
  std::condition_variable windowGranted_;
  std::optional<bool> windowWish_;
  int steps_ = 0;
  std::optional<uint64_t> jump_;
  std::atomic<uint64_t> position_{0};  // a jump's target, 0 when none is under way

  mutable std::mutex keyMutex_;
  std::deque<pc::KeyStroke> keys_;
  TakenKeys taken_;
};

}  // namespace host
