/*
 * Feeds a sound source to the page's audio output in blocks, as many samples as the output asks
 * for at each Pump; source_ is null while nothing plays, which turns the other calls into no-ops.
 */
#include "host/web/web_audio.h"

#include <cstdlib>

#include "host/web/page_bridge.h"

namespace host {

bool WebAudio::Present() { return page::AudioPresent(); }

bool WebAudio::Start(pc::SoundSource& source, int rate) {
  const double now = page::Now();
  if (!page::AudioStart(rate, now)) return false;
  startedAt_ = now;
  source_ = &source;
  Pump();
  return true;
}

void WebAudio::Stop() {
  if (source_ == nullptr) return;
  source_ = nullptr;
  page::AudioStop();
}

void WebAudio::Pump() {
  if (source_ == nullptr) return;
  const int wanted = page::AudioWanted();
  if (wanted == 0) return;
  block_.resize(static_cast<size_t>(std::abs(wanted)));
  source_->Render(block_.data(), block_.size());
  // A negative count is rendered and dropped: -512 moves the source on 512 samples unheard.
  if (wanted > 0) page::AudioPush(block_.data(), wanted);
}

void WebAudio::Pause() {
  if (source_ != nullptr) page::AudioPause();
}

void WebAudio::Resume(double pausedMs) {
  if (source_ != nullptr) page::AudioResume(pausedMs);
}

}  // namespace host
