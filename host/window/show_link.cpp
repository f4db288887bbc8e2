/*
 * Carries requests between the show's thread and the display's thread. The display's side is woken
 * by an SDL event paired with a write to an eventfd, while the show's thread sleeps on one
 * condition variable in WaitWhileHeld and WantWindow. Whatever can end such a sleep changes its
 * state under the window mutex and notifies after unlocking. Keys use a mutex of their own,
 * passing from PushKey through a bounded queue to DeliverKeys, which records those taken for
 * KeysUntil.
 */
#include "host/window/show_link.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace host {

namespace {

// Keys beyond this while the show is not looking would all be dropped by the BIOS buffer anyway.
constexpr size_t kMaxWaitingKeys = 64;

}  // namespace

ShowLink::ShowLink()
    : eventType_(SDL_RegisterEvents(1)), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

ShowLink::~ShowLink() { close(wakeFd_); }

void ShowLink::Notify(Wake what) const {
  if (eventType_ == static_cast<Uint32>(-1)) return;
  SDL_Event event{};
  event.type = eventType_;
  event.user.code = static_cast<Sint32>(what);
  // Queued before the counter is raised, so a thread woken by the counter finds the event already
  // there.
  SDL_PushEvent(&event);
  const uint64_t one = 1;
  // Only a counter at its very top could refuse, and then a wake-up is waiting anyway.
  [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}

void ShowLink::WaitForWake(int timeoutMs, int alsoFd) {
  pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {alsoFd, POLLIN, 0}};
  const nfds_t count = alsoFd >= 0 ? 2 : 1;
  while (poll(fds, count, timeoutMs) < 0 && errno == EINTR) {
  }
  // Reading resets the counter, so three notifications before a wait cause one wake-up; after a
  // timeout the non-blocking descriptor makes this return at once.
  uint64_t wakes = 0;
  [[maybe_unused]] const ssize_t got = read(wakeFd_, &wakes, sizeof wakes);
}

std::optional<ShowLink::Wake> ShowLink::WakeOf(const SDL_Event& event) const {
  if (event.type != eventType_) return std::nullopt;
  return static_cast<Wake>(event.user.code);
}

void ShowLink::PushKey(pc::KeyStroke key) {
  std::lock_guard lock(keyMutex_);
  if (keys_.size() < kMaxWaitingKeys) keys_.push_back(key);
}

void ShowLink::DeliverKeys(pc::KeyboardBuffer& buffer, uint64_t frame) {
  std::lock_guard lock(keyMutex_);
  for (const auto key : keys_) {
    // A key the buffer refuses is not recorded, and the clear below drops it instead of retrying
    // at the next retrace.
    if (buffer.Push(key)) taken_.Add(frame, key);
  }
  keys_.clear();
}

void ShowLink::BeginKeys(const std::vector<ScheduledKey>& scheduled) {
  std::lock_guard lock(keyMutex_);
  taken_.Clear();
  for (const ScheduledKey& key : scheduled) taken_.Add(key.frame, key.key);
}

std::vector<ScheduledKey> ShowLink::KeysUntil(uint64_t frame) const {
  std::lock_guard lock(keyMutex_);
  return taken_.Until(frame);
}

void ShowLink::RequestEnd() {
  {
    // The flag is atomic, yet set under the mutex: otherwise a waiter that had just tested its
    // condition could fall asleep after the notification and miss it.
    std::lock_guard lock(windowMutex_);
    end_.store(true, std::memory_order_release);
  }
  windowGranted_.notify_all();
}

// Needs no notification, since raising the hold satisfies no wait.
void ShowLink::Hold() {
  std::lock_guard lock(windowMutex_);
  held_.store(true, std::memory_order_release);
}

void ShowLink::Release() {
  {
    std::lock_guard lock(windowMutex_);
    held_.store(false, std::memory_order_release);
  }
  windowGranted_.notify_all();
}

ShowLink::Woken ShowLink::WaitWhileHeld(uint64_t frame) {
  std::unique_lock lock(windowMutex_);
  windowGranted_.wait(lock, [this, frame] {
    return !HoldRequested() || EndRequested() || steps_ > 0 || jump_.has_value() ||
           AdvanceTarget() > frame;
  });
  if (EndRequested()) return Woken::kEnd;
  if (jump_) return Woken::kJump;
  if (!HoldRequested()) return Woken::kGo;
  if (steps_ > 0) {
    --steps_;
    return Woken::kGo;
  }
  // Only an advance is left: at frame 100 a target of 101 gets here, while a target of 100 keeps
  // waiting.
  return Woken::kAdvance;
}

void ShowLink::Step() {
  {
    std::lock_guard lock(windowMutex_);
    ++steps_;
  }
  windowGranted_.notify_all();
}

void ShowLink::RequestJump(uint64_t frame) {
  {
    std::lock_guard lock(windowMutex_);
    jump_ = frame;
    // Steps asked for before the jump are dropped, so they don't carry the show past its target.
    steps_ = 0;
    position_.store(frame, std::memory_order_release);
  }
  windowGranted_.notify_all();
}

void ShowLink::AdvanceTo(uint64_t frame) {
  {
    std::lock_guard lock(windowMutex_);
    advance_.store(frame, std::memory_order_release);
  }
  windowGranted_.notify_all();
}

bool ShowLink::HasTakenKeys() const {
  std::lock_guard lock(keyMutex_);
  return !taken_.Empty();
}

std::optional<uint64_t> ShowLink::TakeJump() {
  std::lock_guard lock(windowMutex_);
  std::optional<uint64_t> jump;
  jump.swap(jump_);
  return jump;
}

uint64_t ShowLink::Position() const {
  const uint64_t target = position_.load(std::memory_order_acquire);
  return target != 0 ? target : LastRetrace();
}

bool ShowLink::WantWindow(bool open) {
  {
    std::lock_guard lock(windowMutex_);
    windowWish_ = open;
  }
  Notify(Wake::kWindowWish);
  std::unique_lock lock(windowMutex_);
  // The grant empties the wish, whether it was to open or to close; an end stops the wait too,
  // with the wish still set.
  windowGranted_.wait(lock, [this] { return !windowWish_ || EndRequested(); });
  return !EndRequested();
}

std::optional<bool> ShowLink::PendingWindowWish() {
  std::lock_guard lock(windowMutex_);
  return windowWish_;
}

void ShowLink::GrantWindowWish() {
  {
    std::lock_guard lock(windowMutex_);
    windowWish_.reset();
  }
  windowGranted_.notify_all();
}

}  // namespace host
