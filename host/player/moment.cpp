/*
 * Picks the recorded keys up to a frame, that frame included, in recording order.
 */
#include "host/player/moment.h"

namespace host {

std::vector<ScheduledKey> TakenKeys::Until(uint64_t frame) const {
  std::vector<ScheduledKey> keys;
  for (const ScheduledKey& key : keys_) {
    if (key.frame <= frame) keys.push_back(key);
  }
  return keys;
}

}  // namespace host
