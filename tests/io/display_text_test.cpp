// Display text: control bytes and invalid UTF-8 escaped, valid text kept as it is.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "io/display_text.hpp"

namespace vpscan {

namespace {

TEST(DisplayText, EscapesControlBytesAndInvalidUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text, 'quotes' and a\\b", "plain text, 'quotes' and a\\b"},
      {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0"},
      {"\x1b[2J\n\t\x7f", "\\x1b[2J\\x0a\\x09\\x7f"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\xc2\x9b"
       "1m",
       "\\xc2\\x9b1m"},                                         // C1 control U+009B
      {"\xff\xfe", "\\xff\\xfe"},                               // never UTF-8
      {"\xc3", "\\xc3"},                                        // cut short at the end
      {"\xc3(", "\\xc3("},                                      // cut short by an ASCII byte
      {"\xe2\x82", "\\xe2\\x82"},                               // three-byte form cut short
      {"\xc0\xaf \xe0\x80\xaf", "\\xc0\\xaf \\xe0\\x80\\xaf"},  // overlong forms
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                      // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},             // above U+10FFFF
      {"\x80", "\\x80"},                                        // a lone continuation byte
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(display_text(text), shown) << shown;
}

}  // namespace

}  // namespace vpscan
