#pragma once

// Reads a listing into a curve: the tsv the programs write, or the explorer's JSON output
// (an object whose "rows" hold objects with "vp" and "s"; "points", "slots", "pairing" and "moment"
// describe the scan). Errors read "NAME:LINE: reason", or "NAME: reason" when no line applies.

#include <string>
#include <string_view>
#include <vector>

#include "driver/listing_rows.hpp"
#include "explorer/curve.hpp"

// Parses listing `text`, named `name` in errors; JSON when its first non-blank character is '{'.
// Fills out.points (and out.scan for JSON) and leaves out.title alone; when `rows` is given, also
// appends to it every row that has all the columns (a tsv row always does). Returns the error, or empty.
// Refused: a tsv whose first line is not the listing header, a row without exactly 11 tab-separated
// fields, a field that is not a number (the slot: not an unsigned integer), a vp or s that is not finite.
std::string parse_listing(std::string_view text, const std::string& name, curve& out,
                          std::vector<listing_row>* rows = nullptr);

// Reads the file at `path` ("-": standard input) and parses it; out.title becomes the file's base
// name ("standard input" for "-"), which also names it in errors.
std::string read_listing(const std::string& path, curve& out);
