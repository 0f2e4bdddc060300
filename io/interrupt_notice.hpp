#pragma once

// While one is alive, SIGINT, SIGTERM and SIGHUP first write a fixed text to a descriptor (the
// progress bar uses it to end its line and say that the scan was interrupted) and then go on to
// the handler that was in place before (the removal of temporary files), or to the default action:
// the process still ends by the signal. Signals that were ignored stay ignored. One at a time.

#include <string_view>

namespace vpscan {

class interrupt_notice {
 public:
  // Arms the notice: `text` (at most 256 bytes are kept) is written to `fd` on the first signal.
  interrupt_notice(int fd, std::string_view text);
  // Disarms it and puts the previous handlers back.
  ~interrupt_notice();
  interrupt_notice(const interrupt_notice&) = delete;
  interrupt_notice& operator=(const interrupt_notice&) = delete;
};

}  // namespace vpscan
