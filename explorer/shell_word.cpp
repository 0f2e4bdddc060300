#include "explorer/shell_word.hpp"

#include <algorithm>
#include <cstdio>

#include "io/display_text.hpp"

namespace vpscan {

namespace {

bool literal_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-./:=@%+,").find(c) != std::string_view::npos;
}

}  // namespace

std::string shell_word(std::string_view word) {
  if (!word.empty() && std::all_of(word.begin(), word.end(), literal_byte)) return std::string(word);
  // display_text escapes exactly the bytes that must not be shown raw; where it changes nothing,
  // single quotes are enough.
  const std::string shown = display_text(word);
  if (shown == word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  // display_text keeps a byte as itself or writes it as the four characters \xHH, and never escapes
  // a backslash; so walking both texts side by side tells each byte's fate. In $'...' a kept
  // backslash or quote takes a backslash of its own.
  std::string quoted = "$'";
  std::size_t at = 0;  // position in `shown`
  for (const char c : word) {
    if (shown[at] == c) {
      if (c == '\\' || c == '\'') quoted += '\\';
      quoted += c;
      at += 1;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      quoted += hex;
      at += 4;
    }
  }
  return quoted + "'";
}

}  // namespace vpscan
