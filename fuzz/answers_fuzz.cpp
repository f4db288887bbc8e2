// The dialogue's answer reader over any typed input: it ends with the show going on (0) or with
// run-time error 106, and reads no more than a line at a time.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "driver/sound_setup.h"
#include "pc/machine.h"
#include "routines/routines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  pc::NullHost host;
  pc::Machine machine(host, in, out);
  // No sound output: a chosen device finds none, and no module is loaded.
  SoundOn = false;
  const int code = pc::RunProgram(machine, SoundSetup);
  if (code != 0 && code != 106) __builtin_trap();
  // A dialogue that ends well has a device and, for a device, a rate it takes.
  if (code == 0 && SoundOn && (MixingRate < 4000 || MixingRate > 25000)) __builtin_trap();
  pc::InstallMachine(nullptr);
  return 0;
}
