/*
 * Sets up unchained VGA memory and draws in it, where one byte offset holds four neighbouring
 * pixels, one per plane. InitModeX must run first, since it sets the hardware addressing and the
 * RowBytes that FillRowX uses. Drawing splits each column into a byte offset (x / 4) and a plane
 * (x % 4), and long runs go from FillRunX through FillRowX, which hands short spans to PutPixelX.
 * The plane mask is shared state that the drawing functions leave changed.
 */
#include "vga/modex.h"

#include "pc/dos.h"

namespace {

constexpr uint16_t kSeqIndex = 0x3C4;
constexpr uint16_t kGcIndex = 0x3CE;
constexpr uint16_t kGcData = 0x3CF;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kInputStatus1 = 0x3DA;

constexpr uint8_t kMapMask = 0x02;
constexpr uint8_t kMemoryMode = 0x04;
constexpr uint8_t kGraphicsMode = 0x05;
constexpr uint8_t kBitMask = 0x08;
constexpr uint8_t kOverflow = 0x07;
constexpr uint8_t kMaxScanLine = 0x09;
constexpr uint8_t kStartHigh = 0x0C;
constexpr uint8_t kStartLow = 0x0D;
constexpr uint8_t kOffset = 0x13;
constexpr uint8_t kUnderline = 0x14;
constexpr uint8_t kModeControl = 0x17;
constexpr uint8_t kLineCompare = 0x18;

constexpr uint8_t kRetrace = 0x08;

// A word write puts the low byte in the index port and the high byte in the data port after it:
// index 02h with value 0Fh goes out as 0F02h.
void OutIndexed(uint16_t indexPort, uint8_t index, uint8_t value) {
  pc::OutW(indexPort, static_cast<uint16_t>(index | (value << 8)));
}

uint8_t ReadCrtc(uint8_t index) {
  pc::Out(kCrtcIndex, index);
  return pc::In(kCrtcData);
}

void WriteCrtcBytes(uint8_t index, uint8_t value) {
  pc::Out(kCrtcIndex, index);
  pc::Out(kCrtcData, value);
}

// Left masks keep the planes from xLeft % 4 upward, right masks those below xEnd % 4.
constexpr uint8_t kLeftMask[4] = {0x0F, 0x0E, 0x0C, 0x08};
constexpr uint8_t kRightMask[4] = {0x00, 0x01, 0x03, 0x07};

}  // namespace

uint8_t RowBytes;

void SetModeX() {
  InitModeX();
  SetMaxScanLine(1);
  ClearVideoMemory();
}

void InitModeX() {
  pc::BiosSetVideoMode(0x13);
  OutIndexed(kSeqIndex, kMemoryMode, 0x06);  // chain-4 off
  OutIndexed(kCrtcIndex, kUnderline, 0x00);  // doubleword addressing off
  const uint8_t mode = ReadCrtc(kModeControl);
  // Relies on ReadCrtc having left this register selected.
  pc::Out(kCrtcData, mode | 0x40);  // byte addressing
  OutIndexed(kSeqIndex, kMapMask, 0x0F);
  RowBytes = 80;
}

// Replaces the whole register, including bit 6, where SetSplitLine keeps bit 9 of its line.
void SetMaxScanLine(uint8_t value) { OutIndexed(kCrtcIndex, kMaxScanLine, value); }

void ClearVideoMemory() {
  SetPlaneMask(0x0F);
  // Offset FFFFh is left alone: the loop counts to FFFEh.
  for (uint16_t offset = 0; offset < 0xFFFF; ++offset) pc::VideoPoke(offset, 0);
}

// Sits out a retrace already running, so the return always falls at the start of a new one.
void WaitRetrace() {
  while (pc::In(kInputStatus1) & kRetrace) {
  }
  while (!(pc::In(kInputStatus1) & kRetrace)) {
  }
}

void SetStartAddress(uint16_t address) {
  WriteCrtcBytes(kStartHigh, static_cast<uint8_t>(address >> 8));
  WriteCrtcBytes(kStartLow, static_cast<uint8_t>(address & 0xFF));
}

// The line's ten bits lie in three registers: 400 (190h) puts 90h in line compare, sets overflow
// bit 4 and clears bit 6 of the maximum scan line register. The other bits there hold display
// timing and must survive.
void SetSplitLine(uint16_t line) {
  WriteCrtcBytes(kLineCompare, static_cast<uint8_t>(line & 0xFF));
  uint8_t overflow = ReadCrtc(kOverflow);
  overflow = (line & 0x100) ? (overflow | 0x10) : (overflow & ~0x10);
  pc::Out(kCrtcData, overflow);
  uint8_t maxScan = ReadCrtc(kMaxScanLine);
  maxScan = (line & 0x200) ? (maxScan | 0x40) : (maxScan & ~0x40);
  pc::Out(kCrtcData, maxScan);
}

void SetPlaneMask(uint8_t mask) { OutIndexed(kSeqIndex, kMapMask, mask); }

void SetWriteMode(uint8_t mode) {
  pc::Out(kGcIndex, kGraphicsMode);
  const uint8_t current = pc::In(kGcData);
  pc::Out(kGcData, static_cast<uint8_t>((current & 0xFC) | (mode & 3)));
}

void ResetWriteMode() {
  pc::Out(kGcIndex, kGraphicsMode);
  const uint8_t current = pc::In(kGcData);
  pc::Out(kGcData, current & 0xFC);
  // With all bits enabled, written bytes reach the planes whole.
  OutIndexed(kGcIndex, kBitMask, 0xFF);
}

void BeginLatchCopy() {
  SetPlaneMask(0x0F);
  // In write mode 1 a read loads four latches and a write stores them, so one byte access moves
  // four pixels.
  SetWriteMode(1);
}

void EndLatchCopy() { ResetWriteMode(); }

void PutPixelX(uint16_t x, uint16_t y, uint8_t colour) {
  // The offset register counts in words, so 40 means 80 bytes.
  const uint8_t rowWidth = static_cast<uint8_t>(2 * ReadCrtc(kOffset));
  const uint16_t offset = static_cast<uint16_t>(rowWidth * y + x / 4);
  SetPlaneMask(static_cast<uint8_t>(1 << (x % 4)));
  pc::VideoPoke(offset, colour);
}

void FillRowX(uint16_t row, int16_t xLeft, int16_t xEnd, uint8_t colour) {
  // A short span may lie in one byte, where the left mask would paint past its end: columns 1 to 2
  // would also colour 3.
  if (xEnd - xLeft < 4) {
    for (int16_t x = xLeft; x < xEnd; ++x) PutPixelX(static_cast<uint16_t>(x), row, colour);
    return;
  }
  const uint16_t base = static_cast<uint16_t>(RowBytes * row);
  // Columns 5 to 13 (xEnd 14) give first 2 and limit 3: byte 2 is filled whole, byte 1 gets mask
  // 0Eh and byte 3 mask 03h.
  const uint16_t first = static_cast<uint16_t>(xLeft / 4 + 1);
  const uint16_t limit = static_cast<uint16_t>(xEnd / 4);
  SetPlaneMask(0x0F);
  for (uint16_t i = first; i < limit; ++i) pc::VideoPoke(static_cast<uint16_t>(base + i), colour);
  SetPlaneMask(kLeftMask[xLeft % 4]);
  pc::VideoPoke(static_cast<uint16_t>(base + first - 1), colour);
  SetPlaneMask(kRightMask[xEnd % 4]);
  pc::VideoPoke(static_cast<uint16_t>(base + limit), colour);
}

void FillRunX(uint16_t x, uint16_t y, uint16_t count, uint16_t left, uint16_t right,
              uint8_t colour) {
  const uint16_t width = static_cast<uint16_t>(right - left);
  const uint16_t end = static_cast<uint16_t>(x + count);
  // With left 0 and right 320, x 310 and count 350 give end 660, q 2 and r 20: ten pixels on row
  // y, a full row, then twenty.
  const uint16_t q = static_cast<uint16_t>(end / width);
  const uint16_t r = static_cast<uint16_t>(end % width);
  if (q == 0) {
    FillRowX(y, static_cast<int16_t>(x), static_cast<int16_t>(x + count), colour);
    return;
  }
  FillRowX(y, static_cast<int16_t>(x), static_cast<int16_t>(right), colour);
  FillRowX(static_cast<uint16_t>(y + q), static_cast<int16_t>(left), static_cast<int16_t>(r),
           colour);
  for (uint16_t i = 1; i < q; ++i) {
    FillRowX(static_cast<uint16_t>(y + i), static_cast<int16_t>(left), static_cast<int16_t>(right),
             colour);
  }
}
