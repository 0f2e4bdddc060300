#pragma once

// SIGINT, SIGTERM and SIGHUP (and any other signal asked for) turned into a stop request that a scan
// polls, so that it can save a checkpoint in normal code before it ends. A signal the process was
// started with ignored (nohup, a background job's SIGINT) stays ignored.

#include <atomic>
#include <csignal>
#include <initializer_list>
#include <utility>
#include <vector>

namespace vpscan {

class interrupt_request {
 public:
  // Installs the handlers; the previous ones (and the previous `also`) come back when the object is
  // destroyed, so that requests may nest. `also`, when given, runs in the handler after the flag is
  // set (it must be async-signal-safe).
  explicit interrupt_request(std::initializer_list<int> signals = {SIGINT, SIGTERM, SIGHUP}, void (*also)() = nullptr);
  ~interrupt_request();
  interrupt_request(const interrupt_request&) = delete;
  interrupt_request& operator=(const interrupt_request&) = delete;

  // Becomes true when one of the signals arrives.
  static const std::atomic<bool>& flag();

  // The signals are ignored from here on: each handler gives way to SIG_IGN at once, and the
  // destructor restores nothing, so that no moment of the previous actions (the default one ends
  // the process) comes between the request and the ignoring.
  void ignore_from_now_on();

 private:
  std::vector<std::pair<int, struct sigaction>> previous_;
  void (*previous_also_)();
};

// The signal that set the flag, or 0.
int caught_signal();

// When a signal stopped the scan: ends the process by it, as its default action would (after the
// handlers in place before the scan, such as the output file's cleanup, have run). Otherwise returns.
void end_by_caught_signal();

}  // namespace vpscan
