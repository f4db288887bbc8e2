/*
 * Lets the C++ side call the page's script: the functions of host::page turn their arguments into
 * numbers and pointers that an EM_JS body can take, and those bodies call Module.korvidPage,
 * Module.korvidAudio or the browser itself. Both objects must be in place on Module before the
 * first call that uses them. Text crosses as UTF-8 in the module's memory: outgoing text is
 * decoded during the call, incoming text arrives in a buffer that the C++ side must free.
 */
#include "host/web/page_bridge.h"

#include <emscripten.h>

#include <cstdlib>

namespace {

// Laid out by hand: the bodies are JavaScript, which C++'s spacing would break ("!= =").
// clang-format off
EM_JS(char*, js_query, (), {
  const text = location.search.substring(1);
  const size = lengthBytesUTF8(text) + 1;
  const ptr = _malloc(size);
  stringToUTF8(text, ptr, size);
  return ptr;
});
// Without a fragment, location.hash is empty and the result is an empty string, not null. The size
// has one byte more than lengthBytesUTF8 counts, for the terminating zero that stringToUTF8
// writes.
EM_JS(char*, js_fragment, (), {
  const text = location.hash.substring(1);
  const size = lengthBytesUTF8(text) + 1;
  const ptr = _malloc(size);
  stringToUTF8(text, ptr, size);
  return ptr;
});
EM_JS(void, js_show_graphics, (int on), { Module.korvidPage.showGraphics(on !== 0); });
EM_JS(void, js_text_changed, (), { Module.korvidPage.textChanged(); });
EM_JS(void, js_frame, (const uint8_t* rgba, double frame),
      { Module.korvidPage.frame(rgba, frame); });
EM_JS(void, js_finished, (int code, int capture),
      { Module.korvidPage.finished(code, capture !== 0); });
// The size bounds the read, so the text needs no terminating zero; a zero byte within it would
// still end it early.
EM_JS(void, js_set_trace, (const char* text, int size),
      { window.korvidTrace = UTF8ToString(text, size); });
EM_JS(void, js_offer_without, (const char* pairs),
      { Module.korvidPage.offerWithout(UTF8ToString(pairs)); });
EM_JS(void, js_notice, (const char* text), { console.info(UTF8ToString(text)); });
EM_JS(void, js_sound, (const char* action), { Module.korvidPage.sound(UTF8ToString(action)); });
EM_JS(int, js_audio_present, (), { return Module.korvidAudio.present() ? 1 : 0; });
EM_JS(int, js_audio_start, (int rate, double origin),
      { return Module.korvidAudio.start(rate, origin) ? 1 : 0; });
EM_JS(int, js_audio_wanted, (), { return Module.korvidAudio.wanted(); });
EM_JS(void, js_audio_push, (const uint8_t* samples, int count),
      { Module.korvidAudio.push(samples, count); });
EM_JS(void, js_audio_pause, (), { Module.korvidAudio.pause(); });
EM_JS(void, js_audio_resume, (double ms), { Module.korvidAudio.resume(ms); });
EM_JS(void, js_audio_stop, (), { Module.korvidAudio.stop(); });
// clang-format on

}  // namespace

namespace host::page {

// The script's _malloc and std::free work on the same heap, so the buffer is released here once
// its text is copied. Percent escapes are left as the address has them.
std::string Query() {
  char* text = js_query();
  std::string query(text);
  std::free(text);
  return query;
}

std::string Fragment() {
  char* text = js_fragment();
  std::string fragment(text);
  std::free(text);
  return fragment;
}

double Now() { return emscripten_get_now(); }
void ShowGraphics(bool on) { js_show_graphics(on ? 1 : 0); }
void TextChanged() { js_text_changed(); }
// The picture goes over as an address, without a copy. A double holds the frame number exactly up
// to 2^53, and the script gets it as an ordinary number.
void Frame(const uint8_t* rgba, uint64_t frame) { js_frame(rgba, static_cast<double>(frame)); }
void Finished(int code, bool capture) { js_finished(code, capture ? 1 : 0); }
void SetTrace(const std::string& text) { js_set_trace(text.data(), static_cast<int>(text.size())); }
void Notice(const std::string& line) { js_notice(line.c_str()); }
void Sound(const char* action) { js_sound(action); }
void OfferWithout(const std::vector<std::string>& parameters) {
  // A parameter never holds '&', which parts them in the query.
  std::string pairs;
  // The separator goes before every parameter but the first: "loop" and "key=5" become
  // "loop&key=5". An empty list still makes the call, with an empty string.
  for (const auto& parameter : parameters) pairs += (pairs.empty() ? "" : "&") + parameter;
  js_offer_without(pairs.c_str());
}

bool AudioPresent() { return js_audio_present() != 0; }
bool AudioStart(int rate, double origin) { return js_audio_start(rate, origin) != 0; }
// The sign carries meaning, so the count is passed on as it is.
int AudioWanted() { return js_audio_wanted(); }
void AudioPush(const uint8_t* samples, int count) { js_audio_push(samples, count); }
void AudioPause() { js_audio_pause(); }
void AudioResume(double pausedMs) { js_audio_resume(pausedMs); }
void AudioStop() { js_audio_stop(); }

}  // namespace host::page
