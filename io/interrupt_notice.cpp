/*
 * Chains a handler in front of the actions in place for three signals. On the first signal after
 * arming it writes the stored text, and each signal is then passed to the action found at
 * installation. The constructor saves those actions and the destructor restores them.
 */
#include "io/interrupt_notice.hpp"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

namespace vpscan {

namespace {

// The handler reads only these fixed objects and calls only write, sigaction and raise, all
// async-signal-safe.
constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[std::size(signals)];
bool installed[std::size(signals)];
char notice_text[256];
std::size_t notice_length = 0;
int notice_fd = -1;
volatile std::sig_atomic_t notice_pending = 0;

void on_signal(int signal_number, siginfo_t* info, void* context) {
  if (notice_pending) {
    // Cleared before writing, so the text goes out for one signal only.
    notice_pending = 0;
    for (std::size_t done = 0; done < notice_length;) {
      // write may take only part of the text, so the loop goes on from `done`. On an error the
      // rest is given up, and the signal is still passed on.
      const ssize_t n = ::write(notice_fd, notice_text + done, notice_length - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    if (signals[i] != signal_number) continue;
    const struct sigaction& before = previous[i];
    // The flag says which of the two handler members is in use; they may share storage.
    if ((before.sa_flags & SA_SIGINFO) != 0) {
      before.sa_sigaction(signal_number, info, context);
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
      before.sa_handler(signal_number);
    } else {
      ::sigaction(signal_number, &before, nullptr);
      std::raise(signal_number);  // blocked until this handler returns, then the default action
    }
  }
}

}  // namespace

interrupt_notice::interrupt_notice(int fd, std::string_view text) {
  notice_length = std::min(text.size(), sizeof notice_text);
  std::memcpy(notice_text, text.data(), notice_length);
  notice_fd = fd;
  struct sigaction action {};
  action.sa_sigaction = on_signal;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  // Blocks all three signals while the handler runs, so that one cannot interrupt another's write.
  for (int s : signals) sigaddset(&action.sa_mask, s);
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    installed[i] = false;
    // The old action is saved before the new handler goes in, as a signal may need it at once.
    if (::sigaction(signals[i], nullptr, &previous[i]) != 0) continue;
    if ((previous[i].sa_flags & SA_SIGINFO) == 0 && previous[i].sa_handler == SIG_IGN) continue;
    installed[i] = ::sigaction(signals[i], &action, nullptr) == 0;
  }
  // Armed last, when text, descriptor and handlers are all in place.
  notice_pending = 1;
}

interrupt_notice::~interrupt_notice() {
  notice_pending = 0;
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    if (installed[i]) ::sigaction(signals[i], &previous[i], nullptr);
    installed[i] = false;
  }
}

}  // namespace vpscan
