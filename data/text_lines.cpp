/*
 * Holds the title lines and the credit lines in a single constant block and hands out a pointer to
 * the start of each run. A length is written by hand beside its string and must match it. A string
 * can have at most 19 characters here, since its closing NUL must fit the array too.
 */
#include "data/text_lines.h"

#include <cstddef>
#include <cstdint>

namespace {

struct TextBlock {
  TextLine titles[TitleLineCount];
  uint8_t gap;
  TextLine credits[CreditLineCount];
};
// Every member is made of bytes, so nothing needs aligning: the credits begin at 21 * 3 + 1 = 64.
static_assert(offsetof(TextBlock, credits) == 21 * TitleLineCount + 1, "no padding in the block");
static_assert(sizeof(TextBlock) == 21 * (TitleLineCount + CreditLineCount) + 1);

// One space with length 1, not an empty text.
constexpr TextLine kBlank = {1, " "};

// The digits are stored as the characters after Z: "\dda" shows 1996; "e" shows a colon.
constexpr TextBlock kTexts = {
    {
        {12, "MIRKOVA \\dda"},
        {15, "MQ PRESENTATION"},
        {12, "OUT OF ORBIT"},
    },
    0,
    {
        {13, "THIS HAS BEEN"},
        {12, "A MOONQUAKE "},
        {10, "PRODUCTION"},
        kBlank,
        kBlank,
        kBlank,
        kBlank,
        {8, "CREDITSe"},
        kBlank,
        {4, "CODE"},
        {9, "QUELLSTAR"},
        kBlank,
        {5, "MUSIC"},
        {5, "TOPAZ"},
        kBlank,
        {8, "GRAPHICS"},
        {9, "QUELLSTAR"},
        kBlank,
        kBlank,
        kBlank,
        kBlank,
        kBlank,
        kBlank,
        kBlank,
        {10, "THANK YOUe"},
        {14, "JOHN Q EXAMPLE"},
        {4, "KORA"},
        {5, "TOBIN"},
        {8, "ANNA LEE"},
        {12, "PETRA NOVAKS"},
        kBlank,
        kBlank,
        kBlank,
        kBlank,
        kBlank,
    },
};

}  // namespace

const TextLine* const TitleLines = kTexts.titles;
const TextLine* const CreditLines = kTexts.credits;
