#pragma once

// A word of a command line written so that a POSIX shell reads it back as exactly that word.

#include <string>
#include <string_view>

namespace vpscan {

// `word` as it is when every byte is one a shell takes literally (letters, digits and _ - . / : = @ %
// + ,, not empty); else in single quotes, each ' written '\''; and when it holds a control byte or a
// byte of no valid UTF-8, bash's $'...' form with those bytes as \xHH, so that the text stays on one
// line and shows no raw control byte.
std::string shell_word(std::string_view word);

}  // namespace vpscan
