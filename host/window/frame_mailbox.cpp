/*
 * Passes frames between two threads by swapping pointers under one mutex, so no picture is copied.
 */
#include "host/window/frame_mailbox.h"

#include <utility>

namespace host {

FrameMailbox::FrameMailbox()
    : back_(std::make_unique<DisplayFrame>()), slot_(std::make_unique<DisplayFrame>()) {}

bool FrameMailbox::Publish() {
  std::lock_guard lock(mutex_);
  std::swap(back_, slot_);
  // A frame still fresh here was never taken; it returns to back_ and gets overwritten.
  const bool wasTaken = !fresh_;
  fresh_ = true;
  return wasTaken;
}

bool FrameMailbox::Take(std::unique_ptr<DisplayFrame>& front) {
  std::lock_guard lock(mutex_);
  if (!fresh_) return false;
  if (!front) front = std::make_unique<DisplayFrame>();
  std::swap(front, slot_);
  fresh_ = false;
  return true;
}

}  // namespace host
