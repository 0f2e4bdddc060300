/*
 * The handler records the signal's number and sets a process-wide flag for normal code to poll.
 * Each request keeps the actions it replaced, and its destructor puts them back. Nothing here
 * clears the flag or the number again, so they outlive the request.
 */
#include "io/interrupt.hpp"

namespace vpscan {

namespace {

std::atomic<bool> stop_requested{false};
volatile std::sig_atomic_t caught = 0;
void (*volatile also_on_signal)() = nullptr;

static_assert(std::atomic<bool>::is_always_lock_free, "the handler stores to it");

extern "C" void note_signal(int signal_number) {
  caught = signal_number;
  stop_requested.store(true);
  if (void (*also)() = also_on_signal; also != nullptr) also();
}

}  // namespace

interrupt_request::interrupt_request(std::initializer_list<int> signals, void (*also)())
    : previous_also_(also_on_signal) {
  // Set before the handlers, so that a signal arriving right after the first installation already
  // finds it.
  also_on_signal = also;
  for (const int s : signals) {
    struct sigaction current {};
    if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    std::pair<int, struct sigaction> entry{s, {}};
    if (::sigaction(s, &action, &entry.second) == 0) previous_.push_back(entry);
  }
}

interrupt_request::~interrupt_request() {
  // Newest first: if a signal was listed twice, its first entry holds the original action and must
  // be restored last.
  for (auto entry = previous_.rbegin(); entry != previous_.rend(); ++entry) {
    ::sigaction(entry->first, &entry->second, nullptr);
  }
  also_on_signal = previous_also_;
}

void interrupt_request::ignore_from_now_on() {
  for (const auto& entry : previous_) std::signal(entry.first, SIG_IGN);
  previous_.clear();
}

const std::atomic<bool>& interrupt_request::flag() { return stop_requested; }

int caught_signal() { return caught; }

void end_by_caught_signal() {
  const int s = caught;
  if (s == 0) return;
  std::signal(s, SIG_DFL);
  std::raise(s);
}

}  // namespace vpscan
