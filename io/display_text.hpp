#pragma once

// Text from outside (option values, file names) made safe to show on a terminal in one line.

#include <string>
#include <string_view>

namespace vpscan {

// `text` with every control byte (C0, DEL, and the C1 controls U+0080..U+009F) and every byte that is
// not part of valid UTF-8 written as \xHH; everything else, backslashes included, is kept as it is.
std::string display_text(std::string_view text);

}  // namespace vpscan
