#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

// A register-level model of the VGA in its 256-colour modes: four 64 KB planes behind the A000h
// window, the four latches, write modes 0 and 1, chain-4 addressing, the Sequencer, Graphics
// Controller and CRTC registers behind their index/data ports, Input Status 1 and the DAC.
// It scans out a frame as the 400 scan lines of 320 palette indices that the adapter sends.
class Vga {
 public:
  static constexpr int kPlaneSize = 65536;
  static constexpr int kWidth = 320;
  static constexpr int kScanLines = 400;
  static constexpr int kPictureSize = kWidth * kScanLines;

  using Plane = std::array<uint8_t, kPlaneSize>;
  using Dac = std::array<uint8_t, 768>;
  using Picture = std::array<uint8_t, kPictureSize>;

  Vga();

  // CPU access to the A000h window.
  uint8_t ReadWindow(uint16_t offset);
  void WriteWindow(uint16_t offset, uint8_t value);

  // Port access. A word write to an index port is the index followed by the data.
  void Out(uint16_t port, uint8_t value);
  void OutWord(uint16_t port, uint16_t value);
  // Reading Input Status 1 is not done here: the retrace belongs to the machine's time.
  uint8_t In(uint16_t port) const;

  // Register contents as the adapter holds them.
  uint8_t Crtc(int index) const { return crtc_[static_cast<size_t>(index)]; }
  uint8_t Sequencer(int index) const { return seq_[static_cast<size_t>(index)]; }
  uint8_t Graphics(int index) const { return gc_[static_cast<size_t>(index)]; }
  uint8_t Latch(int plane) const { return latch_[static_cast<size_t>(plane)]; }
  const Plane& PlaneData(int plane) const { return planes_[static_cast<size_t>(plane)]; }
  Plane& PlaneData(int plane) { return planes_[static_cast<size_t>(plane)]; }
  const Dac& DacData() const { return dac_; }

  bool Chain4() const { return (seq_[4] & 0x08) != 0; }
  uint16_t StartAddress() const { return static_cast<uint16_t>((crtc_[0x0C] << 8) | crtc_[0x0D]); }
  uint16_t LineCompare() const;
  uint8_t MaxScanLine() const { return crtc_[0x09]; }

  // What BIOS mode 13h loads; mode 3 is text and not scanned out.
  void LoadMode13h();
  void LoadTextMode();
  bool GraphicsMode() const { return graphics_; }
  void SetDacEntry(int index, uint8_t red, uint8_t green, uint8_t blue);

  // The picture of the frame as the registers and memory stand. The display counter counts
  // with a change of video memory or of a register that shapes the picture, so a host can tell
  // whether a picture it made earlier is still the one on screen.
  void ScanOut(Picture& out) const;
  uint64_t DisplayGeneration() const { return displayGeneration_; }
  uint64_t DacGeneration() const { return dacGeneration_; }

 private:
  void WriteIndexed(uint16_t dataPort, uint8_t value);
  void TouchDisplay() { ++displayGeneration_; }

  std::array<Plane, 4> planes_{};
  std::array<uint8_t, 4> latch_{};
  std::array<uint8_t, 8> seq_{};
  std::array<uint8_t, 16> gc_{};
  std::array<uint8_t, 32> crtc_{};
  uint8_t seqIndex_ = 0;
  uint8_t gcIndex_ = 0;
  uint8_t crtcIndex_ = 0;

  Dac dac_{};
  uint8_t dacWriteIndex_ = 0;
  uint8_t dacComponent_ = 0;

  bool graphics_ = false;
  uint64_t displayGeneration_ = 1;
  uint64_t dacGeneration_ = 1;
};

// The 256 colours that BIOS mode 13h loads into the DAC, 6-bit values.
const Vga::Dac& DefaultPalette();

}  // namespace pc
