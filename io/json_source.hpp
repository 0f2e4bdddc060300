#pragma once

// What the JSON listing readers share: the listing's bytes as the input iterator nlohmann-json's SAX
// parser reads, and its error messages as one-line reasons.

#include <cstddef>
#include <iterator>
#include <string>

#include "io/listing_source.hpp"

namespace vpscan {

// The bytes of a listing_source as an input iterator; equal to the default one at the source's end.
class listing_source_iterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  listing_source_iterator() = default;
  explicit listing_source_iterator(listing_source* in) : in_(in) {}
  char operator*() const { return static_cast<char>(in_->peek()); }
  listing_source_iterator& operator++() {
    in_->get();
    return *this;
  }
  listing_source_iterator operator++(int) {
    listing_source_iterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const listing_source_iterator& other) const { return at_end() == other.at_end(); }

 private:
  bool at_end() const { return in_ == nullptr || in_->peek() < 0; }
  listing_source* in_ = nullptr;
};

// nlohmann-json's message without its "[json.exception...] parse error at line L, column C: syntax
// error while parsing X - " preamble.
inline std::string json_reason(const std::string& what) {
  std::string text = what;
  if (const auto close = text.find("] "); text.starts_with("[json.exception") && close != std::string::npos)
    text = text.substr(close + 2);
  if (text.starts_with("parse error")) {
    if (const auto colon = text.find(": "); colon != std::string::npos) text = text.substr(colon + 2);
  }
  if (text.starts_with("syntax error while parsing ")) {
    if (const auto dash = text.find(" - "); dash != std::string::npos) text = text.substr(dash + 3);
  }
  return text;
}

}  // namespace vpscan
