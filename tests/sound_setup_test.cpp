/*
 * Feeds typed answers to SoundSetup on a TestMachine and checks the questions written, the
 * settings left in global variables and the calls made to the music kit. One table holds dialogues
 * that end normally, with sound or without; the other holds answers that stop the program with
 * run-time error 106. A question stands in the expected text once for each time it is asked, so
 * the transcripts also count the refusals. The settings outlive a test, so tests that depend on an
 * earlier value set it first.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "driver/sound_setup.h"
#include "pc/dos.h"
#include "routines/routines.h"
#include "tests/support/test_machine.h"

namespace {

// Expected transcripts are joined from these two texts, with no echo of what was typed: the
// answers 3 and then 0 give kDevice twice.
const std::string kDevice = "Sound Device?\n0=No Sound\n1=PC Speaker\n2=Soundblaster at 220H\n";
const std::string kRate =
    "Mixing Rate?\n8000=286,386SX\n10000=slow 386\n16000=fast 386\n20000=faster\n";
const std::vector<std::string> kKitCalls = {"music detect", "music volumes", "music start"};
const std::vector<std::string> kNoCalls = {};

struct Dialogue {
  // Becomes part of the test's name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* name;
  std::string typed;
  std::string transcript;
  bool soundOn;
  // Not the number typed: answer 1 gives 0 here and answer 2 gives 7.
  int16_t device;  // the kit's number, when sound is on
  int16_t rate;    // when sound is on
};

class SoundSetupDialogue : public ::testing::TestWithParam<Dialogue> {};

TEST_P(SoundSetupDialogue, WritesTheQuestionsAndCallsTheKitOnlyForADevice) {
  const Dialogue& d = GetParam();
  test::TestMachine m(d.typed);
  // An earlier case may have left this true, which would hide whether this dialogue turned it on.
  SoundOn = false;
  EXPECT_EQ(pc::RunProgram(m.machine, SoundSetup), 0);
  EXPECT_EQ(m.out.str(), d.transcript);
  EXPECT_EQ(SoundOn, d.soundOn);
  // The whole list is compared, so a call that is missing, repeated or out of order fails.
  EXPECT_EQ(m.events, d.soundOn ? kKitCalls : kNoCalls);
  if (d.soundOn) {
    EXPECT_EQ(SoundDevice, d.device);
    EXPECT_EQ(MixingRate, d.rate);
    EXPECT_EQ(m.machine.music.Device(), d.device);
    EXPECT_EQ(m.machine.music.Rate(), d.rate);
  }
  // These are expected after every dialogue, also one that ends without sound.
  EXPECT_STREQ(MusicFileName, "korvid.001");
  EXPECT_EQ(MusicOption, 0);
  EXPECT_EQ(MusicPlayMode, 4);
}

// A refused answer repeats its question, while a blank line only waits for more input. With 3999,
// 25001 and then 4000 the rate question appears three times; together with the HighestRate row
// this fixes the accepted range at 4000 to 25000. A space ends an answer, so "1 2" chooses device
// 1 and the 2 does not reach the rate question.
INSTANTIATE_TEST_SUITE_P(
    Answers, SoundSetupDialogue,
    ::testing::Values(
        Dialogue{"NoSound", "0\n", kDevice, false, 0, 0},
        Dialogue{"PcSpeaker", "1\n8000\n", kDevice + kRate, true, 0, 8000},
        Dialogue{"SoundBlaster", "2\n16000\n", kDevice + kRate, true, 7, 16000},
        Dialogue{"ThreeAsksAgain", "3\n0\n", kDevice + kDevice, false, 0, 0},
        Dialogue{"MinusOneAsksAgain", "-1\n2\n10000\n", kDevice + kDevice + kRate, true, 7, 10000},
        Dialogue{"RatesJustOutsideAskAgain", "2\n3999\n25001\n4000\n",
                 kDevice + kRate + kRate + kRate, true, 7, 4000},
        Dialogue{"HighestRate", "2\n25000\n", kDevice + kRate, true, 7, 25000},
        Dialogue{"EmptyLinesAreNoAnswer", "\n   \n\t\n1\n\n16000\n", kDevice + kRate, true, 0,
                 16000},
        Dialogue{"RestOfTheLineDiscarded", "1 2\n20000 junk\n", kDevice + kRate, true, 0, 20000},
        Dialogue{"HexTenIsSixteenAndOutOfRange", "2\n$10\n8000\n", kDevice + kRate + kRate, true, 7,
                 8000},
        Dialogue{"HexRate", "2\n$3e80\n", kDevice + kRate, true, 7, 16000},
        Dialogue{"SignedAnswers", "+2\n+$3E80\n", kDevice + kRate, true, 7, 16000},
        Dialogue{"NegativeHexOutOfRange", "2\n-$10\n8000\n", kDevice + kRate + kRate, true, 7,
                 8000},
        // Beyond 16 bits is out of range: 81536 is not 16000 modulo 65536, nor is 65537 a 1.
        Dialogue{"BeyondSixteenBitsAsksAgain", "65537\n2\n81536\n8000\n",
                 kDevice + kDevice + kRate + kRate, true, 7, 8000},
        Dialogue{"LongHexBeyondSixteenBits", "2\n$FFFFFFFFFFFF3E80\n8000\n",
                 kDevice + kRate + kRate, true, 7, 8000},
        // Only the first 32 characters of an answer count.
        Dialogue{"FirstThirtyTwoCharacters", "00000000000000000000000000000001abc\n8000\n",
                 kDevice + kRate, true, 0, 8000},
        Dialogue{"LastLineWithoutLineEnd", "2\n16000", kDevice + kRate, true, 7, 16000},
        // Enter gives a carriage return; CR, LF and CR LF each end a line.
        Dialogue{"CarriageReturns", "2\r16000\r", kDevice + kRate, true, 7, 16000},
        Dialogue{"ReturnsAndLineFeeds", "\r\n1\r\n\r\n8000\r\n", kDevice + kRate, true, 0, 8000},
        // A line holds 255 characters; the rest of a longer one is the next line, so the 2 at
        // its 256th character answers the rate question (out of range).
        Dialogue{"TheRestOfALongLineIsTheNextLine", "1" + std::string(254, ' ') + "2\n8000\n",
                 kDevice + kRate + kRate, true, 0, 8000},
        Dialogue{"BlankLongLinesAreNoAnswer", std::string(1000, ' ') + "1\n8000\n", kDevice + kRate,
                 true, 0, 8000},
        // The end of the input before an answer is complete: no sound.
        Dialogue{"EndOfInputAtTheDevice", "", kDevice, false, 0, 0},
        Dialogue{"EndOfInputAfterEmptyLines", "\n\n", kDevice, false, 0, 0},
        Dialogue{"EndOfInputAfterARefusedDevice", "5\n", kDevice + kDevice, false, 0, 0},
        Dialogue{"EndOfInputAtTheRate", "2\n", kDevice + kRate, false, 0, 0},
        Dialogue{"EndOfInputAfterARefusedRate", "1\n30000\n\n", kDevice + kRate + kRate, false, 0,
                 0}),
    [](const ::testing::TestParamInfo<Dialogue>& param) { return param.param.name; });

struct NotANumber {
  const char* name;
  std::string typed;
  std::string before;  // the questions written before the error
};

class SoundSetupError : public ::testing::TestWithParam<NotANumber> {};

TEST_P(SoundSetupError, EndsTheProgramWithRunTimeError106AndNoKitCall) {
  const NotANumber& d = GetParam();
  test::TestMachine m(d.typed);
  SoundOn = false;
  EXPECT_EQ(pc::RunProgram(m.machine, SoundSetup), 106);
  const std::string out = m.out.str();
  // Stops here when the output is shorter than the expected questions, since the substr below
  // would throw for a start past the end.
  ASSERT_EQ(out.substr(0, d.before.size()), d.before);
  // regex_match has to cover the whole remainder, so no further question may follow the message.
  EXPECT_TRUE(std::regex_match(out.substr(d.before.size()),
                               std::regex("Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
      << out;
  EXPECT_EQ(m.events, kNoCalls);
  EXPECT_FALSE(m.machine.music.Playing());
  EXPECT_EQ(m.machine.VideoMode(), 3);
}

// Here the stray characters touch the number, unlike "20000 junk" above, where a space ends the
// answer first. A number out of range is only refused: 100 brings the rate question again, and
// 16000hz then ends the program. The length given with "2\0" is needed because a string built from
// the bare literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Answers, SoundSetupError,
    ::testing::Values(
        NotANumber{"DigitsThenLetters", "2abc\n", kDevice}, NotANumber{"Letters", "abc\n", kDevice},
        NotANumber{"DecimalPoint", "1.5\n", kDevice}, NotANumber{"SignAlone", "-\n", kDevice},
        NotANumber{"DollarAlone", "$\n", kDevice},
        NotANumber{"HexDigitsWithoutDollar", "1F\n", kDevice},
        NotANumber{"RateInLetters", "2\nfast\n", kDevice + kRate},
        // Input that never ends a line is answered from its first 255 characters.
        NotANumber{"NulsWithoutEnd", std::string(100000, '\0'), kDevice},
        NotANumber{"LettersWithoutEnd", std::string(1 << 20, 'x'), kDevice},
        NotANumber{"NulAfterDigits", std::string("2\0", 2) + "\n", kDevice},
        NotANumber{"AfterARefusedRate", "1\n100\n16000hz\n", kDevice + kRate + kRate}),
    [](const ::testing::TestParamInfo<NotANumber>& param) { return param.param.name; });

TEST(SoundSetup, TheErrorNamesThePlaceOfTheReadInTheDialogue) {
  // Both questions read through the same routine; the message names where it was called from,
  // so the two places differ.
  test::TestMachine first("x\n");
  pc::RunProgram(first.machine, SoundSetup);
  test::TestMachine second("2\nx\n");
  pc::RunProgram(second.machine, SoundSetup);
  // Keeps the text from the last " at " on, which is the address. Output without one would make
  // substr throw, and that fails the test as well.
  const auto at = [](const std::string& out) { return out.substr(out.rfind(" at ")); };
  EXPECT_NE(at(first.out.str()), at(second.out.str()));
}

TEST(SoundSetup, WithoutASoundOutputTheMusicDoesNotStartAndTheStatusSaysSo) {
  test::TestMachine m("2\n16000\n");
  // Cleared so that the 1 expected below has to come from this run.
  MusicStatus = 0;
  EXPECT_EQ(pc::RunProgram(m.machine, SoundSetup), 0);
  // SoundOn tells what was chosen in the dialogue, not whether music is playing.
  EXPECT_TRUE(SoundOn);
  EXPECT_EQ(MusicStatus, 1);
  EXPECT_FALSE(m.machine.music.Playing());
}

}  // namespace
