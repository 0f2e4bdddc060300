#pragma once

// The certificate file of a frontier search (frontier/frontier_certificate.hpp): text lines, every
// double in C's exact hexadecimal form (%a, inf for infinity), ending in a checksum line.
//
//   vpscan frontier certificate 1
//   settings M VP_LOW VP_HIGH direct|crossed
//   slot K L N                         then N lines of one box each:
//   TA_LO TA_HI TB_LO TB_HI B0_LO B0_HI B1_LO B1_HI LAMBDA
//   ...                                (a slot line and its boxes for each slot)
//   checksum H                         H: FNV-1a-64 of every byte before this line, 16 hex digits

#include <string>

#include "frontier/frontier_certificate.hpp"
#include "io/checked.hpp"

namespace vpscan {

// The file's whole text.
std::string certificate_text(const frontier_certificate& certificate);

// The certificate in `text`, or the reason it is refused ("damaged (checksum mismatch)", "line 4:
// not a box", ...).
checked<frontier_certificate> parse_certificate(const std::string& text);

// The certificate in the file at `path`, or "path: reason".
checked<frontier_certificate> read_certificate(const std::string& path);

}  // namespace vpscan
