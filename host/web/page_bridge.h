#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The calls from the show's side into the page's script (host/web/page.js). Only host/web
// knows the browser; these are its whole vocabulary.
namespace host::page {

std::string Query();                              // location.search, without the '?'
std::string Fragment();                           // location.hash, without the '#'
double Now();                                     // performance.now(), in milliseconds
void ShowGraphics(bool on);                       // the show's picture, or the text screen
void TextChanged();                               // the text screen needs drawing again
void Frame(const uint8_t* rgba, uint64_t frame);  // a finished 320 x 400 frame, now on screen
void Finished(int code, bool capture);            // the show has ended with this exit code
void SetTrace(const std::string& text);           // window.korvidTrace
void Notice(const std::string& line);  // a one-line notice beside the show (console.info)
// The host's sound keys: "mute" (or sound again), "louder", "softer".
void Sound(const char* action);
// The address's parameters (as the query spells them) that the page's button leaves out.
void OfferWithout(const std::vector<std::string>& parameters);

// Web Audio.
bool AudioPresent();
// The music's first sample is heard at `origin` on the page's clock, or as soon as can be.
bool AudioStart(int rate, double origin);
// Samples wanted now: positive to schedule, negative to pass over unheard (the output cannot
// play yet, and the music keeps in step with the pictures).
int AudioWanted();
void AudioPush(const uint8_t* samples, int count);
void AudioPause();
void AudioResume(double pausedMs);
void AudioStop();

}  // namespace host::page
