#pragma once

#include <cstdint>

// Mode X: BIOS mode 13h unchained into four planes of 80-byte rows, with the register-level
// operations every effect uses.

extern uint8_t RowBytes;  // bytes per video-memory row for FillRowX; 80 after InitModeX

void SetModeX();
void InitModeX();
void SetMaxScanLine(uint8_t value);
void ClearVideoMemory();
void WaitRetrace();
void SetStartAddress(uint16_t address);
void SetSplitLine(uint16_t line);
void SetPlaneMask(uint8_t mask);
void SetWriteMode(uint8_t mode);
void ResetWriteMode();
void BeginLatchCopy();
void EndLatchCopy();
void PutPixelX(uint16_t x, uint16_t y, uint8_t colour);
void FillRowX(uint16_t row, int16_t xLeft, int16_t xEnd, uint8_t colour);
void FillRunX(uint16_t x, uint16_t y, uint16_t count, uint16_t left, uint16_t right,
              uint8_t colour);
