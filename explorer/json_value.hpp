#pragma once

// A small JSON reader: enough for the explorer's own output, strict about the grammar.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct json_value {
  enum class kind { null, boolean, number, string, array, object };
  kind type = kind::null;
  bool boolean = false;
  double number = 0;
  std::string text;                                         // a string's value
  std::vector<json_value> items;                            // an array's elements
  std::vector<std::pair<std::string, json_value>> members;  // an object's members, in order
  std::size_t line = 1;                                     // line on which the value starts

  // The first member named `key` of an object; null when absent or when this is not an object.
  const json_value* find(std::string_view key) const;
};

struct json_error {
  std::size_t line = 0;  // 0 when there is no error
  std::string reason;
};

// Parses `text` as exactly one JSON value (surrounding white space allowed). Numbers must fit a
// double; nesting deeper than 100 levels is refused. On failure `out` is unspecified.
json_error parse_json(std::string_view text, json_value& out);
