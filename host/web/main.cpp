// korvid.html: the show in a web page, on the same machine and the same program entry as the
// window and the capture program.

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "host/files/local_time.h"
#include "host/files/output_file.h"
#include "host/frame/key_table.h"
#include "host/frame/logo_icon.h"
#include "host/look/look.h"
#include "host/look/look_gl.h"
#include "host/look/sharp_layout.h"
#include "host/player/captions.h"
#include "host/player/chapters.h"
#include "host/player/flashes.h"
#include "host/player/host_keys.h"
#include "host/player/moment.h"
#include "host/player/show_runs.h"
#include "host/run/capture_host.h"
#include "host/run/capture_sound.h"
#include "host/run/run_inputs.h"
#include "host/web/dialogue_choice.h"
#include "host/web/page_bridge.h"
#include "host/web/page_console.h"
#include "host/web/page_options.h"
#include "host/web/web_audio.h"
#include "host/web/web_host.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace {

constexpr const char* kShowFolder = "/show";  // where the page keeps korvid.exe and korvid.001
constexpr const char* kTracePath = "/trace.csv";
constexpr int kUsageExit = 64;

// What the page's calls reach while the show runs.
struct Page {
  host::PageConsole console;
  host::WebAudio audio;
  host::WebHost webHost{console, audio};
  pc::Machine* machine = nullptr;
  int round = 0;
  host::ShowPlan plan;  // its loop can change while the show runs
};
Page* thePage = nullptr;
host::Look theLook = host::Look::kAuto;

// The capture program's host, letting the browser breathe now and then.
class YieldingCaptureHost : public host::CaptureHost {
 public:
  using CaptureHost::CaptureHost;
  void Retrace(pc::Machine& machine) override {
    CaptureHost::Retrace(machine);
    if (machine.Frame() % 500 == 0) emscripten_sleep(0);
  }
};

void Refuse(host::PageConsole& console, const std::string& line, bool capture) {
  console.Screen().WriteWords("korvid: " + line + '\n');
  host::page::TextChanged();
  host::page::Finished(kUsageExit, capture);
}

// The virtual run: the capture program's host and trace, the answers of ?sound= typed as the
// terminal shows them, the keys and time of day of the address; the trace goes to
// window.korvidTrace.
int RunVirtual(const host::PageOptions& page, host::PageConsole& console) {
  for (const auto& line : page.answers.value_or(std::vector<std::string>{"0"})) {
    console.TypeAhead(line);
  }
  host::CaptureSound sound;
  YieldingCaptureHost capture(page.keys, page.time.value_or(host::LocalTimeOfDay()));
  host::OutputFile traceFile;
  std::string error;
  if (!traceFile.Create(kTracePath, error)) {
    Refuse(console, error, true);
    return kUsageExit;
  }
  capture.AddSink(host::MakeTraceSink(std::move(traceFile)));
  pc::Machine machine(capture, console.In(), console.Out());
  machine.files.SetDirectory(kShowFolder);
  capture.Attach(machine);
  sound.Attach(machine);
  machine.music.onTrouble = [](std::string_view what) { host::page::Notice(std::string(what)); };
  int code = pc::RunProgram(machine, KorvidMain);
  std::vector<std::string> failures;
  capture.Finish(failures);
  for (const auto& failure : failures) host::page::Notice(failure);
  if (!failures.empty() && code == 0) code = 1;
  // A key of a frame the run never reached ends it as it ends the capture program's.
  for (const auto& line : capture.MissedKeys("key=")) {
    console.Screen().WriteWords("korvid: " + line + '\n');
    if (code == 0) code = 1;
  }
  std::ifstream file(kTracePath, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  host::page::SetTrace(text.str());
  host::page::TextChanged();
  host::page::Finished(code, true);
  return code;
}

int RunShow(const host::PageOptions& options, Page& page) {
  if (options.answers) {
    for (const auto& line : *options.answers) page.console.TypeAhead(line);
  }
  host::ShowRunner runner;
  runner.host = &page.webHost;
  runner.lead = &page.webHost.Lead();
  runner.folder = kShowFolder;
  runner.trouble = [](std::string_view what) { host::page::Notice(std::string(what)); };
  runner.begin = [&page](pc::Machine& machine, int round) {
    page.machine = &machine;
    page.round = round;
    page.console.SetKeyboard(&machine.keyboard);
    page.webHost.BeginRun();
  };
  runner.end = [&page](pc::Machine&) {
    page.machine = nullptr;
    page.console.SetKeyboard(nullptr);
  };
  page.plan.start = options.start;
  page.plan.keys = options.keys;  // keys=: the moment's keys, before its frame
  page.plan.loop = options.loop;
  page.webHost.KeepGraphics(options.loop);
  const int code = host::PlayShow(runner, page.plan, page.console.In(), page.console.Out());
  // Back at the prompt's place: the cursor blinks where text mode left it.
  page.console.Screen().ShowCursor(true);
  host::page::TextChanged();
  host::page::Finished(code, false);
  return code;
}

// A key of the player's (the host key table): true when it is one, taken whatever it does.
bool PlayerKey(std::string_view code, bool repeat) {
  host::WebHost& web = thePage->webHost;
  if (!web.Playing()) return false;
  const bool paused = web.Paused();
  const auto action = host::HostActionAtCode(code, paused);
  if (!action) {
    if (!paused) return false;
    // The first other key ends the pause and goes no further; a modifier alone is no key yet.
    for (const char* modifier : {"Shift", "Control", "Alt", "Meta", "OS"}) {
      if (code.substr(0, std::string_view(modifier).size()) == modifier) return true;
    }
    if (!repeat) web.SetPaused(false);
    return true;
  }
  switch (*action) {
    case host::HostAction::kPause:
      if (!repeat) web.SetPaused(!paused);
      return true;
    case host::HostAction::kMute:
      if (!repeat) host::page::Sound("mute");
      return true;
    case host::HostAction::kVolumeUp: host::page::Sound("louder"); return true;
    case host::HostAction::kVolumeDown: host::page::Sound("softer"); return true;
    case host::HostAction::kStepForward: web.Step(1); return true;
    case host::HostAction::kStepBack: break;
    default:
      if (repeat) return true;
      break;
  }
  if (const auto target = host::HostActionTarget(*action, web.Position())) web.Jump(*target);
  return true;
}

}  // namespace

extern "C" {

// A key pressed in the page, by its place (KeyboardEvent.code), and the modifiers: 1 Shift,
// 2 Ctrl, 4 Alt, 8 Caps Lock, 16 Num Lock, and 32 for a repeat. It goes to the BIOS keyboard
// buffer, as the keyboard interrupt puts it there, unless it is one of the player's keys. True
// when the key is the PC's or the player's, so the browser leaves it alone.
EMSCRIPTEN_KEEPALIVE int korvid_key(const char* code, int modifiers) {
  if (thePage == nullptr || thePage->machine == nullptr) return 0;
  if (PlayerKey(code, (modifiers & 32) != 0)) return 1;
  const auto position = host::PcKeyAtCode(code);
  if (!position) return 0;
  host::KeyModifiers m;
  m.shift = (modifiers & 1) != 0;
  m.ctrl = (modifiers & 2) != 0;
  m.alt = (modifiers & 4) != 0;
  m.capsLock = (modifiers & 8) != 0;
  m.numLock = (modifiers & 16) != 0;
  const auto stroke = host::BiosKeystroke(*position, m);
  if (stroke) thePage->webHost.PushKey(*thePage->machine, *stroke);
  return 1;
}

// The player (see the page's API): the chapters, the frame on screen, jumps, pause and steps.
EMSCRIPTEN_KEEPALIVE int korvid_chapter_count() { return static_cast<int>(host::kChapterCount); }
EMSCRIPTEN_KEEPALIVE const char* korvid_chapter_name(int i) {
  return i >= 0 && i < static_cast<int>(host::kChapterCount) ? host::kChapters[i].name.data() : "";
}
EMSCRIPTEN_KEEPALIVE int korvid_chapter_frame(int i) {
  return i >= 0 && i < static_cast<int>(host::kChapterCount)
             ? static_cast<int>(host::kChapters[i].first)
             : 0;
}
EMSCRIPTEN_KEEPALIVE int korvid_chapter_at(int frame) {
  return static_cast<int>(host::ChapterAt(frame > 0 ? static_cast<uint64_t>(frame) : 1));
}
// The captions of the show's texts for the run without keys, as JSON:
// [{"first":4,"last":228,"start":0.043,"end":3.253,"text":"MIRKOVA 1996"}, ...] (frames, and
// seconds from frame 1's retrace; lines parted by "\n"). The stretches whose flashes break
// WCAG 2.3.1's rule, [{"first":F,"last":L,"start":S,"end":E}, ...]: "[]", the show has none.
EMSCRIPTEN_KEEPALIVE const char* korvid_captions() {
  static const std::string json = host::CaptionsJson();
  return json.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* korvid_flashes() {
  static const std::string json = host::FlashesJson();
  return json.c_str();
}
EMSCRIPTEN_KEEPALIVE int korvid_last_frame() { return static_cast<int>(host::kLastFrame); }
EMSCRIPTEN_KEEPALIVE int korvid_parse_start(const char* text) {
  return static_cast<int>(host::ParseShowPlace(text).value_or(0));
}
EMSCRIPTEN_KEEPALIVE int korvid_frame() {
  return thePage != nullptr ? static_cast<int>(thePage->webHost.FrameShown()) : 0;
}
EMSCRIPTEN_KEEPALIVE int korvid_round() { return thePage != nullptr ? thePage->round : 0; }
EMSCRIPTEN_KEEPALIVE int korvid_playing() {
  return thePage != nullptr && thePage->machine != nullptr && thePage->webHost.Playing() ? 1 : 0;
}
// The time of day the run's clock started at, in hundredths of a second after midnight (the dot
// cloud is drawn from it), for tests that compare with the capture program's --time-of-day.
EMSCRIPTEN_KEEPALIVE int korvid_time_of_day() {
  return thePage != nullptr ? static_cast<int>(pc::ToHundredths(thePage->webHost.Lead().Start()))
                            : 0;
}
EMSCRIPTEN_KEEPALIVE int korvid_jump(int frame) {
  if (korvid_playing() == 0 || frame < 1 || frame > static_cast<int>(host::kLastFrame)) return 0;
  thePage->webHost.Jump(static_cast<uint64_t>(frame));
  return 1;
}
// The moment on screen for the address: the keys the show took before it, as keys= takes them
// ("1391,1460:up"; empty where it took none).
EMSCRIPTEN_KEEPALIVE const char* korvid_moment_keys() {
  static std::string text;
  text = thePage != nullptr ? host::KeyList(thePage->webHost.MomentKeys()) : std::string();
  return text.c_str();
}
// A moment put into the address while the show plays (#t=PLACE&keys=LIST): a jump there, with
// its keys. False, with its line, where the fragment names none.
EMSCRIPTEN_KEEPALIVE int korvid_jump_moment(const char* fragment) {
  if (korvid_playing() == 0) return 0;
  std::string error;
  const auto options = host::ParsePageOptions({}, error, fragment);
  if (!options) {
    host::page::Notice("korvid: " + error);
    return 0;
  }
  if (options->start == 0) return 0;
  thePage->webHost.Jump(options->start, options->keys);
  return 1;
}
// The time of frame `frame` as M:SS.ss, which #t= takes back to that frame.
EMSCRIPTEN_KEEPALIVE const char* korvid_show_time(int frame) {
  static std::string text;
  text = host::ShowTime(frame > 0 ? static_cast<uint64_t>(frame) : 1);
  return text.c_str();
}
// A drag along the strip: the frame under the pointer, and where it is let go.
EMSCRIPTEN_KEEPALIVE int korvid_preview(int frame) {
  if (korvid_playing() == 0 || frame < 1 || frame > static_cast<int>(host::kLastFrame)) return 0;
  thePage->webHost.Preview(static_cast<uint64_t>(frame));
  return 1;
}
EMSCRIPTEN_KEEPALIVE int korvid_preview_end(int frame) {
  if (thePage == nullptr || !thePage->webHost.Previewing()) return 0;
  const auto last = static_cast<int>(host::kLastFrame);
  thePage->webHost.EndPreview(static_cast<uint64_t>(std::clamp(frame, 1, last)));
  return 1;
}
EMSCRIPTEN_KEEPALIVE int korvid_previewing() {
  return thePage != nullptr && thePage->webHost.Previewing() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int korvid_set_paused(int on) {
  if (thePage == nullptr) return 0;
  thePage->webHost.SetPaused(on != 0);
  return thePage->webHost.Paused() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int korvid_paused() {
  return thePage != nullptr && thePage->webHost.Paused() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int korvid_step(int delta) {
  if (thePage == nullptr || !thePage->webHost.Paused() || korvid_playing() == 0) return 0;
  host::WebHost& web = thePage->webHost;
  if (delta > 0) {
    web.Step(delta);
  } else if (delta < 0) {
    const uint64_t from = web.Position();
    const uint64_t back = static_cast<uint64_t>(-static_cast<int64_t>(delta));
    web.Jump(from > back ? from - back : 1);
  }
  return 1;
}

// The loop (?loop, or the embedding page's setLoop): read at each round's end.
EMSCRIPTEN_KEEPALIVE int korvid_set_loop(int on) {
  if (thePage == nullptr) return 0;
  thePage->plan.loop = on != 0;
  thePage->webHost.KeepGraphics(on != 0);
  return 1;
}
EMSCRIPTEN_KEEPALIVE int korvid_loop() { return thePage != nullptr && thePage->plan.loop ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void korvid_visibility(int hidden) {
  if (thePage != nullptr) thePage->webHost.SetHidden(hidden != 0);
}

// The sharp scaling's place and factors for a canvas of width x height: x, y, width, height,
// factor x, factor y.
EMSCRIPTEN_KEEPALIVE void korvid_layout(int width, int height, int* out) {
  const host::SharpLayout layout = host::LayoutSharp(width, height);
  const int values[] = {layout.x,      layout.y,       layout.width,
                        layout.height, layout.factorX, layout.factorY};
  for (int i = 0; i < 6; ++i) out[i] = values[i];
}

// The text screen in RGBA, 640 x 400, with the cursor as the blink has it.
EMSCRIPTEN_KEEPALIVE const uint8_t* korvid_text(int blinkOn) {
  static std::vector<uint8_t> rgba(host::TextScreen::kWidth * host::TextScreen::kHeight * 4);
  if (thePage != nullptr) thePage->console.Screen().Render(rgba.data(), blinkOn != 0);
  return rgba.data();
}

// Row `row` of the text screen as text, without trailing blanks.
EMSCRIPTEN_KEEPALIVE const char* korvid_text_row(int row) {
  static std::string text;
  text = thePage != nullptr && row >= 0 && row < host::TextScreen::kRows
             ? thePage->console.Screen().Row(row)
             : std::string();
  return text.c_str();
}

// A character typed by a keyboard that names characters, not keys (a phone's): the key of the
// main block that types it goes to the BIOS keyboard buffer. True when there is one.
EMSCRIPTEN_KEEPALIVE int korvid_character(int character) {
  if (thePage == nullptr || thePage->machine == nullptr) return 0;
  const auto stroke = host::KeystrokeTyping(static_cast<char>(character));
  if (stroke) thePage->webHost.PushKey(*thePage->machine, *stroke);
  return stroke ? 1 : 0;
}

// A tap on row `row` of the text screen: a choice of the question being asked answers it, as
// its number typed and Enter would. True when it did.
EMSCRIPTEN_KEEPALIVE int korvid_tap_row(int row) {
  if (thePage == nullptr || !thePage->console.Reading()) return 0;
  const auto choice = host::ChoiceAtRow(thePage->console.Screen(), row);
  if (!choice || !thePage->console.Answer(*choice)) return 0;
  host::page::TextChanged();
  return 1;
}

// True when row `row` of the text screen is a choice of the question being read, which a tap on
// it (korvid_tap_row) would answer.
EMSCRIPTEN_KEEPALIVE int korvid_choice_row(int row) {
  if (thePage == nullptr || !thePage->console.Reading()) return 0;
  return host::ChoiceAtRow(thePage->console.Screen(), row) ? 1 : 0;
}

// True while the show waits for a line to be typed.
EMSCRIPTEN_KEEPALIVE int korvid_reading() {
  return thePage != nullptr && thePage->console.Reading() ? 1 : 0;
}

// The icon, size x size in RGBA, made from the logo stored in the page's korvid.exe as the
// installed icons are; nothing (null) when it cannot be made.
EMSCRIPTEN_KEEPALIVE const uint8_t* korvid_icon(int size) {
  static std::vector<uint8_t> rgba;
  const auto logo = host::LogoRegionOf(std::string(kShowFolder) + "/korvid.exe");
  const auto icon = logo ? host::IconFromLogo(*logo, size) : std::nullopt;
  if (!icon) return nullptr;
  rgba = icon->rgba;
  return rgba.data();
}

// The look chosen (0 auto, 1 sharp, 2 vga); the next one, chosen now (F10).
EMSCRIPTEN_KEEPALIVE int korvid_look() { return static_cast<int>(theLook); }
EMSCRIPTEN_KEEPALIVE const char* korvid_look_next() {
  theLook = host::NextLook(theLook);
  return host::LookName(theLook);
}

// A look chosen by the page (0 auto, 1 sharp, 2 vga): sharp where the vga look's drawing cannot
// keep up.
EMSCRIPTEN_KEEPALIVE const char* korvid_set_look(int look) {
  if (look >= 0 && look <= 2) theLook = static_cast<host::Look>(look);
  return host::LookName(theLook);
}

// Whether the picture drawn `height` pixels high is drawn with the vga look's lines.
EMSCRIPTEN_KEEPALIVE int korvid_look_lines(int height) {
  return host::LookDrawn(theLook, height) == host::Look::kVga ? 1 : 0;
}

// The look's shaders for WebGL 2, the fragment's or the vertex's.
EMSCRIPTEN_KEEPALIVE const char* korvid_look_shader(int fragment) {
  static std::string text;
  text = host::LookShaderSource(true, fragment != 0, true);
  return text.c_str();
}

// The vga look's tables for a picture drawn width x height, as the shader takes them: per
// column first, second, weight, 0; then per row first, second, weight, gain.
EMSCRIPTEN_KEEPALIVE const int16_t* korvid_look_tables(int width, int height) {
  static std::vector<int16_t> values;
  const host::LookTables tables = host::VgaTables(width, height);
  values.clear();
  for (const auto* taps : {&tables.columns, &tables.rows}) {
    for (const host::LookTap& tap : *taps) {
      values.insert(values.end(),
                    {static_cast<int16_t>(tap.first), static_cast<int16_t>(tap.second),
                     static_cast<int16_t>(tap.weight), tap.gain});
    }
  }
  return values.data();
}

// For tests: the look the CPU draws of a picture of 320 x 400 RGBA colours, in a canvas of
// width x height (black around), as RGBA.
EMSCRIPTEN_KEEPALIVE const uint8_t* korvid_look_reference(const uint8_t* rgba, int width,
                                                          int height) {
  static std::vector<uint32_t> out;
  const host::SharpLayout layout = host::LayoutSharp(width, height);
  out.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
  std::vector<uint32_t> colours(pc::Vga::kPictureSize);
  std::memcpy(colours.data(), rgba, colours.size() * 4);
  host::DrawLookColours(
      host::LookTablesFor(theLook, layout.width, layout.height, layout.factorX, layout.factorY),
      colours.data(), out.data() + static_cast<size_t>(layout.y) * width + layout.x, width);
  return reinterpret_cast<const uint8_t*>(out.data());
}

EMSCRIPTEN_KEEPALIVE double korvid_text_generation() {
  return thePage != nullptr ? static_cast<double>(thePage->console.Screen().Generation()) : 0;
}

}  // extern "C"

int main() {
  static Page page;
  thePage = &page;
  const std::string query = host::page::Query();
  std::string error;
  std::vector<std::string> wrong;
  const auto options = host::ParsePageOptions(query, error, host::page::Fragment(), &wrong);
  if (!options) {
    // The page offers the show without what was wrong. A test's run reports in the title too.
    host::page::OfferWithout(wrong);
    Refuse(page.console, error, query.find("capture=") != std::string::npos);
    return kUsageExit;
  }
  theLook = options->look;
  if (options->virtualCapture) return RunVirtual(*options, page.console);
  return RunShow(*options, page);
}
