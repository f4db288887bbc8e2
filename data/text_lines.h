#pragma once

#include "data/text_line.h"

// The texts of the title and of the credits, stored as one block: the three title lines, one
// zero byte, the 35 credit lines.
inline constexpr int TitleLineCount = 3;
inline constexpr int CreditLineCount = 35;

extern const TextLine* const TitleLines;
extern const TextLine* const CreditLines;
