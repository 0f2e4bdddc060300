#pragma once

// A pseudo-terminal for a child's standard output or error, so that what a program does only on a
// terminal can be seen.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vpscan {

// A pseudo-terminal of `columns` columns made for one test; what a child writes to it is read back.
class terminal {
 public:
  explicit terminal(unsigned short columns) : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    if (::ioctl(master_, TIOCSWINSZ, &size) == 0 && ::ptsname(master_) != nullptr) path_ = ::ptsname(master_);
  }
  ~terminal() {
    if (master_ >= 0) ::close(master_);
  }
  terminal(const terminal&) = delete;
  terminal& operator=(const terminal&) = delete;

  const std::string& path() const { return path_; }  // empty when no pseudo-terminal could be made
  // What was written to the terminal so far, its \r\n line ends made \n.
  std::string written() const {
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    std::erase(text, '\r');
    return text;
  }

 private:
  int master_;
  std::string path_;
};

}  // namespace vpscan
