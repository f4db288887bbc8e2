#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace test {

// A fresh machine for one test, installed as the machine the show's procedures reach.
struct TestMachine {
  explicit TestMachine(const std::string& input = "") : in(input), machine(host, in, out) {
    pc::InstallMachine(&machine);
    machine.onEvent = [this](std::string_view what) { events.emplace_back(what); };
  }
  ~TestMachine() { pc::InstallMachine(nullptr); }

  pc::Vga& vga() { return machine.vga; }
  uint8_t Plane(int plane, uint16_t offset) { return machine.vga.PlaneData(plane)[offset]; }

  pc::NullHost host;
  std::istringstream in;
  std::ostringstream out;
  pc::Machine machine;
  std::vector<std::string> events;
};

}  // namespace test
