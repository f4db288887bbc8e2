#include "pc/vga.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pc {

namespace {

constexpr uint16_t kSeqIndex = 0x3C4;
constexpr uint16_t kSeqData = 0x3C5;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kGcIndex = 0x3CE;
constexpr uint16_t kGcData = 0x3CF;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;

// CRTC registers that shape the scanned-out picture.
constexpr bool ShapesPicture(uint8_t index) {
  switch (index) {
    case 0x07:
    case 0x09:
    case 0x0C:
    case 0x0D:
    case 0x13:
    case 0x14:
    case 0x17:
    case 0x18: return true;
    default: return false;
  }
}

Vga::Dac BuildDefaultPalette() {
  Vga::Dac dac{};
  auto set = [&dac](int i, int r, int g, int b) {
    dac[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(r);
    dac[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>(g);
    dac[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(b);
  };
  // The sixteen colours of the colour text modes.
  static constexpr int kCga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                      {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                      {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) set(i, kCga[i][0], kCga[i][1], kCga[i][2]);
  static constexpr int kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) set(16 + i, kGreys[i], kGreys[i], kGreys[i]);
  // Nine rings of 24 hues: three brightnesses, each at three saturations. Each ring walks
  // blue, magenta, red, yellow, green, cyan and back, with five levels from low to high.
  static constexpr int kLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  static constexpr int kRing[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  int index = 32;
  for (const auto& levels : kLevels) {
    for (const auto& hue : kRing) {
      set(index++, levels[hue[0]], levels[hue[1]], levels[hue[2]]);
    }
  }
  return dac;  // 248 to 255 stay black
}

}  // namespace

const Vga::Dac& DefaultPalette() {
  static const Vga::Dac palette = BuildDefaultPalette();
  return palette;
}

Vga::Vga() { LoadTextMode(); }

uint8_t Vga::ReadWindow(uint16_t offset) {
  uint16_t address = offset;
  int readPlane = gc_[4] & 3;
  if (Chain4()) {
    readPlane = offset & 3;
    address = static_cast<uint16_t>(offset & ~3u);
  }
  for (size_t p = 0; p < 4; ++p) latch_[p] = planes_[p][address];
  return latch_[static_cast<size_t>(readPlane)];
}

void Vga::WriteWindow(uint16_t offset, uint8_t value) {
  uint8_t enabled = seq_[2] & 0x0F;
  uint16_t address = offset;
  if (Chain4()) {
    enabled &= static_cast<uint8_t>(1u << (offset & 3));
    address = static_cast<uint16_t>(offset & ~3u);
  }
  if (enabled == 0) return;
  const uint8_t bitMask = gc_[8];
  const int writeMode = gc_[5] & 3;
  if (writeMode == 0 && bitMask == 0xFF) {
    // The CPU byte as it is, in each enabled plane: nearly every write the show makes.
    for (size_t p = 0; p < 4; ++p) {
      if ((enabled & (1u << p)) != 0) planes_[p][address] = value;
    }
    TouchDisplay();
    return;
  }
  for (size_t p = 0; p < 4; ++p) {
    if ((enabled & (1u << p)) == 0) continue;
    uint8_t source;
    switch (writeMode) {
      case 1: planes_[p][address] = latch_[p]; continue;
      case 2: source = (value & (1u << p)) ? 0xFF : 0x00; break;
      default:
        // The modes here leave set/reset, rotation and the logical function at their
        // defaults, so write mode 0 is the CPU byte under the bit mask.
        source = value;
        break;
    }
    planes_[p][address] = static_cast<uint8_t>((source & bitMask) | (latch_[p] & ~bitMask));
  }
  TouchDisplay();
}

void Vga::Out(uint16_t port, uint8_t value) {
  switch (port) {
    case kSeqIndex: seqIndex_ = value; break;
    case kGcIndex: gcIndex_ = value; break;
    case kCrtcIndex: crtcIndex_ = value; break;
    case kSeqData:
    case kGcData:
    case kCrtcData: WriteIndexed(port, value); break;
    case kDacWriteIndex:
      dacWriteIndex_ = value;
      dacComponent_ = 0;
      break;
    case kDacData: {
      const size_t at = static_cast<size_t>(dacWriteIndex_) * 3 + dacComponent_;
      const uint8_t v = value & 0x3F;
      if (dac_[at] != v) {
        dac_[at] = v;
        ++dacGeneration_;
      }
      if (++dacComponent_ == 3) {
        dacComponent_ = 0;
        ++dacWriteIndex_;  // wraps from 255 to 0
      }
      break;
    }
    default: break;
  }
}

void Vga::OutWord(uint16_t port, uint16_t value) {
  Out(port, static_cast<uint8_t>(value & 0xFF));
  Out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t Vga::In(uint16_t port) const {
  switch (port) {
    case kSeqIndex: return seqIndex_;
    case kGcIndex: return gcIndex_;
    case kCrtcIndex: return crtcIndex_;
    case kSeqData: return seqIndex_ < seq_.size() ? seq_[seqIndex_] : 0xFF;
    case kGcData: return gcIndex_ < gc_.size() ? gc_[gcIndex_] : 0xFF;
    case kCrtcData: return crtcIndex_ < crtc_.size() ? crtc_[crtcIndex_] : 0xFF;
    case kDacWriteIndex: return dacWriteIndex_;
    default: return 0xFF;
  }
}

void Vga::WriteIndexed(uint16_t dataPort, uint8_t value) {
  if (dataPort == kSeqData) {
    if (seqIndex_ >= seq_.size()) return;
    if (seqIndex_ == 4 && seq_[4] != value) TouchDisplay();
    seq_[seqIndex_] = value;
  } else if (dataPort == kGcData) {
    if (gcIndex_ >= gc_.size()) return;
    gc_[gcIndex_] = value;
  } else {
    if (crtcIndex_ >= crtc_.size()) return;
    uint8_t stored = value;
    // Bit 7 of register 11h protects registers 0 to 7, all but the line compare bit of 07h.
    if ((crtc_[0x11] & 0x80) && crtcIndex_ <= 7) {
      if (crtcIndex_ != 7) return;
      stored = static_cast<uint8_t>((crtc_[7] & ~0x10) | (value & 0x10));
    }
    if (crtc_[crtcIndex_] != stored && ShapesPicture(crtcIndex_)) TouchDisplay();
    crtc_[crtcIndex_] = stored;
  }
}

uint16_t Vga::LineCompare() const {
  return static_cast<uint16_t>(crtc_[0x18] | ((crtc_[0x07] & 0x10) << 4) |
                               ((crtc_[0x09] & 0x40) << 3));
}

void Vga::LoadMode13h() {
  static constexpr uint8_t kSeq[5] = {0x03, 0x01, 0x0F, 0x00, 0x0E};
  static constexpr uint8_t kGc[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
  static constexpr uint8_t kCrtc[25] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                        0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                        0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
  seq_.fill(0);
  gc_.fill(0);
  crtc_.fill(0);
  std::copy(std::begin(kSeq), std::end(kSeq), seq_.begin());
  std::copy(std::begin(kGc), std::end(kGc), gc_.begin());
  std::copy(std::begin(kCrtc), std::end(kCrtc), crtc_.begin());
  for (auto& plane : planes_) plane.fill(0);
  dac_ = DefaultPalette();
  dacWriteIndex_ = 0;
  dacComponent_ = 0;
  graphics_ = true;
  TouchDisplay();
  ++dacGeneration_;
}

void Vga::LoadTextMode() {
  // Text mode is never scanned out here; its registers only need to stop looking like graphics.
  seq_.fill(0);
  gc_.fill(0);
  crtc_.fill(0);
  seq_[2] = 0x03;
  seq_[4] = 0x02;
  gc_[5] = 0x10;
  gc_[8] = 0xFF;
  crtc_[0x09] = 0x4F;
  crtc_[0x13] = 0x28;
  crtc_[0x17] = 0xA3;
  graphics_ = false;
  TouchDisplay();
}

void Vga::SetDacEntry(int index, uint8_t red, uint8_t green, uint8_t blue) {
  const size_t at = static_cast<size_t>(index) * 3;
  dac_[at] = red & 0x3F;
  dac_[at + 1] = green & 0x3F;
  dac_[at + 2] = blue & 0x3F;
  ++dacGeneration_;
}

namespace {

// One memory row of a scan line: `count` display addresses from `counter` on, each giving the
// four planes' bytes as four pixels. Written a pixel word at a time; where the addresses run on
// without wrapping (the usual case), a vector at a time.
void ScanRow(const uint8_t* const planes[4], uint16_t counter, int shift, uint8_t* dst, int count) {
  const uint8_t* p0 = planes[0];
  const uint8_t* p1 = planes[1];
  const uint8_t* p2 = planes[2];
  const uint8_t* p3 = planes[3];
  const int first = static_cast<uint16_t>(counter << shift);
  const int step = 1 << shift;
  int i = 0;
  // The row's addresses first, first + step, ... and the bytes read with them stay below 64 KB:
  // no wrap to handle.
  const bool straight = first + count * step <= 65536;
#if defined(__SSE2__)
  if (straight && shift == 0) {
    // Byte addressing: sixteen consecutive bytes of each plane make sixteen pixel words.
    for (; i + 16 <= count; i += 16) {
      const auto load = [&](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + first + i));
      };
      const __m128i a = load(p0), b = load(p1), c = load(p2), d = load(p3);
      const __m128i abLow = _mm_unpacklo_epi8(a, b), abHigh = _mm_unpackhi_epi8(a, b);
      const __m128i cdLow = _mm_unpacklo_epi8(c, d), cdHigh = _mm_unpackhi_epi8(c, d);
      auto* out = reinterpret_cast<__m128i*>(dst + 4 * i);
      _mm_storeu_si128(out, _mm_unpacklo_epi16(abLow, cdLow));
      _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(abLow, cdLow));
      _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(abHigh, cdHigh));
      _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(abHigh, cdHigh));
    }
  } else if (straight && shift == 2) {
    // Doubleword addressing: every fourth byte of each plane, the low byte of each 32-bit lane.
    const __m128i low = _mm_set1_epi32(0xFF);
    for (; i + 4 <= count; i += 4) {
      const auto load = [&](const uint8_t* p) {
        return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + first + 4 * i)),
                             low);
      };
      const __m128i words =
          _mm_or_si128(_mm_or_si128(load(p0), _mm_slli_epi32(load(p1), 8)),
                       _mm_or_si128(_mm_slli_epi32(load(p2), 16), _mm_slli_epi32(load(p3), 24)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), words);
    }
  }
#else
  (void)straight;
#endif
  for (; i < count; ++i) {
    const uint16_t address = static_cast<uint16_t>((counter + i) << shift);
    const uint32_t word =
        static_cast<uint32_t>(p0[address]) | static_cast<uint32_t>(p1[address]) << 8 |
        static_cast<uint32_t>(p2[address]) << 16 | static_cast<uint32_t>(p3[address]) << 24;
    std::memcpy(dst + 4 * i, &word, 4);  // the pixels' order in memory on a little-endian host
  }
}

// A scan line copied: vectors where there are, since a library copy of this size starts slowly.
void CopyLine(const uint8_t* from, uint8_t* to) {
#if defined(__SSE2__)
  static_assert(Vga::kWidth % 64 == 0);
  for (int i = 0; i < Vga::kWidth; i += 64) {
    const auto* in = reinterpret_cast<const __m128i*>(from + i);
    auto* out = reinterpret_cast<__m128i*>(to + i);
    const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1);
    const __m128i c = _mm_loadu_si128(in + 2), d = _mm_loadu_si128(in + 3);
    _mm_storeu_si128(out, a);
    _mm_storeu_si128(out + 1, b);
    _mm_storeu_si128(out + 2, c);
    _mm_storeu_si128(out + 3, d);
  }
#else
  std::memcpy(to, from, Vga::kWidth);
#endif
}

}  // namespace

void Vga::ScanOut(Picture& out) const {
  const int linesPerRow = ((crtc_[0x09] & 0x1F) + 1) * ((crtc_[0x09] & 0x80) ? 2 : 1);
  const uint16_t rowAdvance = static_cast<uint16_t>(2 * crtc_[0x13]);
  const int shift = (crtc_[0x14] & 0x40) ? 2 : ((crtc_[0x17] & 0x40) ? 0 : 1);
  const int lineCompare = LineCompare();
  const uint8_t* const planes[4] = {planes_[0].data(), planes_[1].data(), planes_[2].data(),
                                    planes_[3].data()};

  uint16_t rowStart = StartAddress();
  int lineInRow = 0;
  for (int line = 0; line < kScanLines; ++line) {
    uint8_t* dst = out.data() + line * kWidth;
    if (lineInRow > 0 && line > 0) {
      // Another scan line of the same memory row.
      CopyLine(dst - kWidth, dst);
    } else {
      ScanRow(planes, rowStart, shift, dst, kWidth / 4);
    }
    if (line == lineCompare) {
      // The split: the scan lines after the compare line show memory from offset 0.
      rowStart = 0;
      lineInRow = 0;
      continue;
    }
    if (++lineInRow == linesPerRow) {
      lineInRow = 0;
      rowStart = static_cast<uint16_t>(rowStart + rowAdvance);
    }
  }
}

}  // namespace pc
