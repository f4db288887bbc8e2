/*
 * Checks the title and credit tables first as memory, by the distance between them and the limits
 * of each record, then as text, line by line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/text_lines.h"

namespace {

// The length bounds the string because a line of 20 characters fills its record and leaves no zero
// to end it.
std::string Shown(const TextLine& line) { return std::string(line.text, line.length); }

const uint8_t* Bytes(const TextLine* line) { return reinterpret_cast<const uint8_t*>(line); }

TEST(TextLines, TheCreditsFollowTheTitlesBehindOneZeroByte) {
  // A record is a length byte and 20 characters: the titles take bytes 0 to 62, the zero is byte
  // 63 and the credits begin at 64.
  EXPECT_EQ(Bytes(CreditLines) - Bytes(TitleLines), 3 * 21 + 1);
  EXPECT_EQ(Bytes(TitleLines)[3 * 21], 0);
}

TEST(TextLines, EveryRecordHoldsOneToTwentyOfTheFontsCharactersAndZerosBehind) {
  std::vector<const TextLine*> all;
  for (int i = 0; i < TitleLineCount; ++i) all.push_back(&TitleLines[i]);
  for (int i = 0; i < CreditLineCount; ++i) all.push_back(&CreditLines[i]);
  for (const TextLine* line : all) {
    // Asserted before the characters are read, since Shown would run past the record with a
    // greater length.
    ASSERT_GE(line->length, 1);
    ASSERT_LE(line->length, 20);
    for (int i = 0; i < 20; ++i) {
      const char c = line->text[i];
      if (i >= line->length) {
        EXPECT_EQ(c, 0) << Shown(*line);
      } else {
        EXPECT_TRUE(c == ' ' || (c >= 'A' && c <= 'h')) << Shown(*line) << " at " << i;
      }
    }
  }
}

TEST(TextLines, TheTitleReadsMirkova1996ThenThePresentationAndItsName) {
  // The font's digits 0 to 9 have the codes '[' to 'd', so \dda is drawn as 1996.
  EXPECT_EQ(Shown(TitleLines[0]), "MIRKOVA \\dda");
  EXPECT_EQ(Shown(TitleLines[1]), "MQ PRESENTATION");
  EXPECT_EQ(Shown(TitleLines[2]), "OUT OF ORBIT");
}

TEST(TextLines, TheCreditsHaveTheirLinesAtTheirPlacesAndBlankLinesBetween) {
  const std::vector<std::pair<int, std::string>> lines = {
      {0, "THIS HAS BEEN"}, {1, "A MOONQUAKE "}, {2, "PRODUCTION"},  {7, "CREDITSe"},
      {9, "CODE"},          {10, "QUELLSTAR"},   {12, "MUSIC"},      {13, "TOPAZ"},
      {15, "GRAPHICS"},     {16, "QUELLSTAR"},   {24, "THANK YOUe"}, {25, "JOHN Q EXAMPLE"},
      {26, "KORA"},         {27, "TOBIN"},       {28, "ANNA LEE"},   {29, "PETRA NOVAKS"}};
  // Steps through the list beside the table, which works only while the list's indices ascend.
  size_t next = 0;
  for (int i = 0; i < CreditLineCount; ++i) {
    if (next < lines.size() && lines[next].first == i) {
      EXPECT_EQ(Shown(CreditLines[i]), lines[next].second) << i;
      ++next;
    } else {
      // A blank line is one space, not an empty record.
      EXPECT_EQ(Shown(CreditLines[i]), " ") << i;
    }
  }
}

}  // namespace
