#pragma once

// The command-line and JSON names of a scan's pairing and moment mode.

#include "model/moment.hpp"

namespace vpscan {

// "crossed" or "direct".
inline const char* pairing_name(bool crossed) { return crossed ? "crossed" : "direct"; }

// "accurate" or "strict".
inline const char* moment_name(moment_mode mode) { return mode == moment_mode::accurate ? "accurate" : "strict"; }

}  // namespace vpscan
