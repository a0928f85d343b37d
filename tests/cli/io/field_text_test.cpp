// Numbers and rates read from header fields and options.
#include "cli/io/field_text.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(FieldTextTest, DecimalsWithinTheirLimit) {
  int64_t v = -1;
  EXPECT_TRUE(ParseDecimal("0", 10, &v));
  EXPECT_EQ(v, 0);
  // Leading zeros do not count against the limit, and the limit itself is still accepted:
  // "0032768" gives 32768, while "32769" below is refused.
  EXPECT_TRUE(ParseDecimal("0032768", 32768, &v));
  EXPECT_EQ(v, 32768);
  for (const char* bad : {"", "32769", "-1", "+1", " 1", "1 ", "1e3", "99999999999999999999999"}) {
    SCOPED_TRACE(bad);
    // Reset before each call, so the last check shows that a refused text leaves the caller's
    // value as it was.
    v = -1;
    EXPECT_FALSE(ParseDecimal(bad, 32768, &v));
    EXPECT_EQ(v, -1);
  }
}

TEST(FieldTextTest, RatesAreReducedFractions) {
  // A decimal becomes a fraction over a power of ten and is then reduced: "0.5" is 5/10, so 1/2,
  // while 2997/100 has no common factor.
  const std::tuple<const char*, unsigned, unsigned> rates[] = {
      {"25", 25, 1},
      {"50/2", 25, 1},
      {"30000:1001", 30000, 1001},
      {"29.97", 2997, 100},
      {"0.5", 1, 2},
      {"2147483647", 2147483647, 1},
      {"12345.6789", 123456789, 10000},
  };
  for (const auto& [text, num, den] : rates) {
    SCOPED_TRACE(text);
    Rate rate{0, 0};
    ASSERT_TRUE(ParseRate(text, &rate));
    EXPECT_EQ(rate.numerator, num);
    EXPECT_EQ(rate.denominator, den);
  }
  for (const char* bad : {"", "0", "0/1", "1/0", "-25", "25/", "/25", "2147483648", "1.", ".",
                          "1.2.3", "1234567890.5", "25fps", "30000:1001:1"}) {
    SCOPED_TRACE(bad);
    Rate rate;
    EXPECT_FALSE(ParseRate(bad, &rate));
  }
}

TEST(FieldTextTest, PrintableHidesControlBytesAndCutsLongText) {
  // The explicit length of 5 keeps the NUL inside the string; without it the text would end after
  // "a".
  EXPECT_EQ(Printable(std::string("a\0b\n\xff", 5)), "a?b??");
  EXPECT_EQ(Printable(std::string(50, 'x')), std::string(40, 'x') + "...");
}

}  // namespace
}  // namespace velmo
