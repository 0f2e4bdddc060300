// The reference cases of the two lists: their printed lines and the data behind them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/reference_cases.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/reference_text.hpp"
#include "tests/support/text_lines.hpp"

namespace vpscan {

namespace {

TEST(ReferenceLines, EachListPrintsItsExactLines) {
  const std::vector<std::string> list_a = {
      "s=0, vp=0.0833333",        "s=0, vp=0.0833333",        "s=0.0833333, vp=0", "s=0.0833333, vp=0",
      "s=0, vp=0.0833333",        "s=0, vp=0.0833333",        "s=0.0833333, vp=0", "s=0.0833333, vp=0",
      "s=0.333333, vp=0.0833333", "s=0.333333, vp=0.0833333",
  };
  std::vector<std::string> list_b = list_a;
  list_b[9] = "s=0, vp=0.0833333";  // case 10 with direct pairing
  list_b.push_back("s=0.00838486, vp=0.0803425");
  list_b.push_back("s=0.152385, vp=0.0803425");

  EXPECT_EQ(lines_of(reference_text(reference_list::a)), list_a);
  EXPECT_EQ(lines_of(reference_text(reference_list::b)), list_b);
  // Every line ends with its newline; nothing else is written.
  for (reference_list list : {reference_list::a, reference_list::b}) {
    const std::string text = reference_text(list);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
  }
}

bool same_case(const reference_case& x, const reference_case& y) {
  return bits(x.a_0) == bits(y.a_0) && bits(x.b_0) == bits(y.b_0) && bits(x.beta_0) == bits(y.beta_0) &&
         bits(x.beta_1) == bits(y.beta_1) && bits(x.gamma_0) == bits(y.gamma_0) && x.crossed == y.crossed;
}

// Case 8 prints the same text in both lists, so only the data shows that list B builds it directly.
TEST(ReferenceLines, ListsRepeatCasesAndDifferOnlyInCases8And10) {
  const auto a = reference_cases(reference_list::a);
  const auto b = reference_cases(reference_list::b);
  ASSERT_EQ(a.size(), 10u);
  ASSERT_EQ(b.size(), 12u);
  for (const auto& list : {a, b}) {
    EXPECT_TRUE(same_case(list[5], list[4]));  // case 6 == case 5
    EXPECT_TRUE(same_case(list[6], list[2]));  // case 7 == case 3
  }
  EXPECT_TRUE(same_case(a[7], a[6]));
  EXPECT_TRUE(same_case(a[9], a[8]));
  for (std::size_t i = 0; i < a.size(); ++i) {
    reference_case expected = a[i];
    if (i == 7 || i == 9) expected.crossed = false;
    EXPECT_TRUE(same_case(b[i], expected)) << "case " << i + 1;
  }
  EXPECT_EQ(bits(a[4].a_0), bits(0.70710678118655));
  EXPECT_TRUE(same_case(b[10], {0.4, 0.2, 0.6, 0.1, 0.8, true}));
  EXPECT_TRUE(same_case(b[11], {0.4, 0.2, 0.6, 0.1, 0.8, false}));
}

}  // namespace

}  // namespace vpscan
