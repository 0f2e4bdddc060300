/*
 * Reads JSON text into a tree of json_value nodes by recursive descent, in one pass. value looks
 * at one character and hands over to the reader for that kind; object and array call value again
 * for their contents. The readers share a position, a line count and an error, and a false return
 * unwinds the whole parse. The text is viewed, not copied, so it must outlive the parse, while the
 * tree owns its strings.
 */
#include "explorer/json_value.hpp"

#include <charconv>
#include <cstdint>
#include <system_error>

// A linear search in source order. The pointer aims into members, so it is valid only until that
// vector changes or is destroyed.
const json_value* json_value::find(std::string_view key) const {
  if (type != kind::object) return nullptr;
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

namespace {

// Bounds the recursion, and with it the stack used. The outermost value has depth 0, so a value at
// depth 100 is still read and one at 101 is refused.
constexpr int max_depth = 100;

// Serves a single parse, as the position, line and error are not reset. On success a reader leaves
// pos_ just after what it read.
class json_parser {
 public:
  explicit json_parser(std::string_view text) : text_(text) {}

  json_error parse(json_value& out) {
    skip_space();
    if (!value(out, 0)) return error_;
    skip_space();
    // Text such as 1 2 holds a valid first value and fails here.
    if (pos_ < text_.size()) fail("unexpected text after the JSON value");
    return error_;
  }

 private:
  bool fail(std::string reason) {
    if (error_.line == 0) error_ = {line_, std::move(reason)};
    return false;
  }

  bool at_end() const { return pos_ >= text_.size(); }
  // Needs at_end() to be false; callers test that first.
  char peek() const { return text_[pos_]; }

  void skip_space() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
      // Line breaks need counting only here: a raw newline inside a string is refused, and no
      // other token can hold one.
      if (peek() == '\n') ++line_;
      ++pos_;
    }
  }

  bool literal(std::string_view word) {
    // Near the end substr gives a shorter piece, so a cut-off word such as tru compares unequal.
    // In truex the x is left for the caller to refuse.
    if (text_.substr(pos_, word.size()) != word) return fail("invalid JSON value");
    pos_ += word.size();
    return true;
  }

  bool value(json_value& out, int depth) {
    if (depth > max_depth) return fail("JSON nested too deeply");
    if (at_end()) return fail("unexpected end of JSON text");
    // Taken before descending, because line_ moves on while the contents are read.
    out.line = line_;
    switch (peek()) {
      case '{':
        return object(out, depth);
      case '[':
        return array(out, depth);
      case '"':
        out.type = json_value::kind::string;
        return string(out.text);
      case 't':
        out.type = json_value::kind::boolean;
        out.boolean = true;
        return literal("true");
      case 'f':
        out.type = json_value::kind::boolean;
        out.boolean = false;
        return literal("false");
      case 'n':
        out.type = json_value::kind::null;
        return literal("null");
      default:
        // Any other character is tried as a number, so a stray letter is refused there.
        out.type = json_value::kind::number;
        return number(out.number);
    }
  }

  bool object(json_value& out, int depth) {
    out.type = json_value::kind::object;
    ++pos_;
    skip_space();
    // An empty object is accepted only here; after a comma the loop insists on a quoted name, so a
    // trailing comma is refused.
    if (!at_end() && peek() == '}') return ++pos_, true;
    for (;;) {
      skip_space();
      if (at_end() || peek() != '"') return fail("expected a member name in quotes");
      std::string name;
      if (!string(name)) return false;
      skip_space();
      if (at_end() || peek() != ':') return fail("expected ':' after a member name");
      ++pos_;
      skip_space();
      json_value member;
      if (!value(member, depth + 1)) return false;
      // Repeated names are all kept, in source order.
      out.members.emplace_back(std::move(name), std::move(member));
      skip_space();
      if (at_end()) return fail("unexpected end of JSON text in an object");
      if (peek() == '}') return ++pos_, true;
      if (peek() != ',') return fail("expected ',' or '}' in an object");
      ++pos_;
    }
  }

  bool array(json_value& out, int depth) {
    out.type = json_value::kind::array;
    ++pos_;
    skip_space();
    if (!at_end() && peek() == ']') return ++pos_, true;
    for (;;) {
      skip_space();
      json_value item;
      // After a comma an item must follow: in [1,] value meets the bracket, tries it as a number
      // and fails.
      if (!value(item, depth + 1)) return false;
      out.items.push_back(std::move(item));
      skip_space();
      if (at_end()) return fail("unexpected end of JSON text in an array");
      if (peek() == ']') return ++pos_, true;
      if (peek() != ',') return fail("expected ',' or ']' in an array");
      ++pos_;
    }
  }

  bool digits() {
    const std::size_t start = pos_;
    while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
    // False when no digit was read, which is how number refuses 1. and 1e.
    return pos_ > start;
  }

  // The JSON number grammar, checked here because from_chars accepts more (inf, nan, hex-free forms).
  bool number(double& out) {
    const std::size_t start = pos_;
    if (!at_end() && peek() == '-') ++pos_;
    // A leading zero stands alone: in 01 the number ends after the 0, and the 1 is refused by
    // whoever reads on.
    if (!at_end() && peek() == '0') {
      ++pos_;
    } else if (!digits()) {
      return fail("invalid JSON value");
    }
    if (!at_end() && peek() == '.') {
      ++pos_;
      if (!digits()) return fail("invalid number");
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      if (!digits()) return fail("invalid number");
    }
    const char* first = text_.data() + start;
    const auto result = std::from_chars(first, text_.data() + pos_, out);
    // The grammar is met but the value does not fit a double, as with 1e999.
    if (result.ec == std::errc::result_out_of_range) return fail("number out of range");
    if (result.ec != std::errc() || result.ptr != text_.data() + pos_) return fail("invalid number");
    return true;
  }

  // The lead byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
  static void append_utf8(std::string& out, std::uint32_t code) {
    const auto byte = [&](std::uint32_t b) { out.push_back(static_cast<char>(b)); };
    if (code < 0x80) {
      byte(code);
    } else if (code < 0x800) {
      byte(0xC0 | (code >> 6));
      byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      byte(0xE0 | (code >> 12));
      byte(0x80 | ((code >> 6) & 0x3F));
      byte(0x80 | (code & 0x3F));
    } else {
      byte(0xF0 | (code >> 18));
      byte(0x80 | ((code >> 12) & 0x3F));
      byte(0x80 | ((code >> 6) & 0x3F));
      byte(0x80 | (code & 0x3F));
    }
  }

  bool hex4(std::uint32_t& out) {
    // pos_ never passes the end, so the subtraction cannot wrap.
    if (text_.size() - pos_ < 4) return fail("invalid \\u escape");
    const auto result = std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, out, 16);
    // Fewer than four hex digits stop from_chars early, which the pointer test catches.
    if (result.ec != std::errc() || result.ptr != text_.data() + pos_ + 4) return fail("invalid \\u escape");
    pos_ += 4;
    return true;
  }

  bool string(std::string& out) {
    // Steps over the opening quote, which the caller has already seen.
    ++pos_;
    for (;;) {
      if (at_end()) return fail("unterminated string");
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (at_end()) return fail("unterminated string");
      const char e = text_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out.push_back(e);
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          std::uint32_t code = 0;
          if (!hex4(code)) return false;
          if (code >= 0xDC00 && code <= 0xDFFF) return fail("lone surrogate in a \\u escape");
          if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (text_.substr(pos_, 2) != "\\u") return fail("lone surrogate in a \\u escape");
            pos_ += 2;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone surrogate in a \\u escape");
            // Each half of the pair gives ten bits: D83D and DE00 make 10000 + F400 + 200 = 1F600,
            // all in hex.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, code);
          break;
        }
        default:
          return fail("invalid escape in a string");
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  json_error error_;
};

}  // namespace

json_error parse_json(std::string_view text, json_value& out) { return json_parser(text).parse(out); }
