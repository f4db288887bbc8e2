#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

// The test list and a failure say which case of a parameterised suite it is: every suite names
// its cases, and a name of digits alone is the number gtest gives a case that has none.
TEST(TestList, EveryParameterisedCaseIsNamed) {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const ::testing::TestInfo& test = *suite.GetTestInfo(t);
      if (test.value_param() == nullptr) continue;
      const std::string name = test.name();
      const std::string last = name.substr(name.rfind('/') + 1);
      EXPECT_FALSE(std::all_of(last.begin(), last.end(),
                               [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
          << suite.name() << "." << name << ": give its suite a name generator";
    }
  }
}

}  // namespace
