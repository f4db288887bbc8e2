#include "host/window/show_link.h"

#include <chrono>

namespace host {

namespace {

// Keys beyond this while the show is not looking would all be dropped by the BIOS buffer anyway.
constexpr size_t kMaxWaitingKeys = 64;

}  // namespace

ShowLink::ShowLink() : eventType_(SDL_RegisterEvents(1)) {}

void ShowLink::Notify(Wake what) const {
  if (eventType_ == static_cast<Uint32>(-1)) return;
  SDL_Event event{};
  event.type = eventType_;
  event.user.code = static_cast<Sint32>(what);
  SDL_PushEvent(&event);
  {
    std::lock_guard lock(wakeMutex_);
    ++wakes_;
  }
  woken_.notify_all();
}

void ShowLink::WaitForWake(int timeoutMs) {
  std::unique_lock lock(wakeMutex_);
  const auto woken = [this] { return wakes_ != wakesSeen_; };
  if (timeoutMs < 0) {
    woken_.wait(lock, woken);
  } else {
    woken_.wait_for(lock, std::chrono::milliseconds(timeoutMs), woken);
  }
  wakesSeen_ = wakes_;
}

std::optional<ShowLink::Wake> ShowLink::WakeOf(const SDL_Event& event) const {
  if (event.type != eventType_) return std::nullopt;
  return static_cast<Wake>(event.user.code);
}

void ShowLink::PushKey(pc::KeyStroke key) {
  std::lock_guard lock(keyMutex_);
  if (keys_.size() < kMaxWaitingKeys) keys_.push_back(key);
}

void ShowLink::DeliverKeys(pc::KeyboardBuffer& buffer) {
  std::lock_guard lock(keyMutex_);
  for (const auto key : keys_) buffer.Push(key);
  keys_.clear();
}

void ShowLink::RequestEnd() {
  {
    std::lock_guard lock(windowMutex_);
    end_.store(true, std::memory_order_release);
  }
  windowGranted_.notify_all();
}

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

bool ShowLink::WaitWhileHeld() {
  std::unique_lock lock(windowMutex_);
  windowGranted_.wait(lock, [this] { return !HoldRequested() || EndRequested(); });
  return !EndRequested();
}

bool ShowLink::WantWindow(bool open) {
  {
    std::lock_guard lock(windowMutex_);
    windowWish_ = open;
  }
  Notify(Wake::kWindowWish);
  std::unique_lock lock(windowMutex_);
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
