#pragma once

// Text from outside (file names, listing fields, arguments, other programs' messages) made safe for a
// terminal, and the one-line error reports built from it.

#include <ostream>
#include <string>
#include <string_view>

// `text` with every byte a terminal could act on shown as an escape: control bytes as \n, \r, \t or
// \xHH (\x1b, \x7f), C1 controls (U+0080 to U+009F) and bytes that are not valid UTF-8 as \xHH per
// byte (\xff). Everything else, valid UTF-8 included, is kept; a backslash stays a backslash, so
// escaping twice changes nothing more.
std::string printable(std::string_view text);

// Writes "vpexplore: " + printable(message) + newline to `err` and flushes: always exactly one line.
void report_line(std::ostream& err, std::string_view message);
