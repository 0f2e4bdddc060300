/*
 * Sets up argument, environment and descriptor arrays in the parent, then forks; the child rewires
 * descriptors 0 to 2 and calls execve. Both ways of starting go through start(), which learns of a
 * failed exec over a close-on-exec pipe. run_child then drops its copies of the child's pipe ends,
 * drains both outputs together and reaps the child last. start_detached returns without waiting,
 * and wait_for does the reaping.
 */
#include "tests/support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace vpscan {

namespace {

[[noreturn]] void fail(int error, const char* what) { throw std::system_error(error, std::generic_category(), what); }

// A descriptor closed when it goes out of scope.
class owned_fd {
 public:
  owned_fd() = default;
  explicit owned_fd(int fd) : fd_(fd) {}
  owned_fd(owned_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // Swapping hands the old descriptor to `other`, whose destructor closes it.
  owned_fd& operator=(owned_fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~owned_fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Close-on-exec keeps this descriptor out of the new program; the copy dup2 makes on 0, 1 or 2
// does not carry the flag and stays open.
owned_fd open_fd(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) fail(errno, path.c_str());
  return owned_fd(fd);
}

struct pipe_ends {
  owned_fd read, write;
};

pipe_ends make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) fail(errno, "pipe2");
  return {owned_fd(fds[0]), owned_fd(fds[1])};
}

// The result points into `strings`, which must outlive it and stay unchanged until the exec.
// execve needs the closing null as its end mark.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// What the child does between fork and exec; every descriptor here is open in the parent.
struct child_plan {
  char** argv;
  char** envp;
  int streams[3];  // the descriptor for 0, 1 and 2, or -1 to leave that one closed
  long long file_size_limit;
  long long address_space_limit;
  int error_report;  // a close-on-exec pipe: gets errno when the exec fails
};

// In the child: only async-signal-safe calls.
[[noreturn]] void exec_child(const child_plan& plan) {
  ::signal(SIGPIPE, SIG_DFL);
  // A signal mask survives exec, so a signal blocked in the parent would stay blocked in the
  // program.
  sigset_t no_signals;
  sigemptyset(&no_signals);
  ::sigprocmask(SIG_SETMASK, &no_signals, nullptr);
  // A source already at its target number needs its close-on-exec flag cleared: dup2 onto itself
  // would change nothing, and the exec would then close the stream.
  for (int target = 0; target < 3; ++target) {
    const int source = plan.streams[target];
    if (source < 0) {
      ::close(target);
    } else if (source == target) {
      ::fcntl(target, F_SETFD, 0);
    } else {
      ::dup2(source, target);
    }
  }
  if (plan.file_size_limit >= 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(plan.file_size_limit), static_cast<rlim_t>(plan.file_size_limit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // 8 << 20 is 8388608 bytes. With glibc, thread stacks take their default size from this limit
  // and count towards the address space, so a fixed value keeps an inherited stack limit from
  // using up the second one.
  if (plan.address_space_limit >= 0) {
    const rlimit stack{rlim_t{8} << 20, rlim_t{8} << 20};
    ::setrlimit(RLIMIT_STACK, &stack);
    const rlimit limit{static_cast<rlim_t>(plan.address_space_limit), static_cast<rlim_t>(plan.address_space_limit)};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  ::execve(plan.argv[0], plan.argv, plan.envp);
  // Saved first, because write may change errno.
  const int error = errno;
  [[maybe_unused]] const ssize_t ignored = ::write(plan.error_report, &error, sizeof error);
  ::_exit(127);
}

// Restarts after EINTR; other errors come back as a negative result for the caller to check. On
// Linux ru_maxrss is already in KiB.
pid_t wait_pid(pid_t pid, int& status, long* max_rss_kib = nullptr) {
  pid_t got;
  rusage usage{};
  while ((got = ::wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
  }
  if (max_rss_kib != nullptr) *max_rss_kib = usage.ru_maxrss;
  return got;
}

// Forks and execs the plan; throws, with the child reaped, when the exec fails.
pid_t start(child_plan plan) {
  pipe_ends report = make_pipe();
  plan.error_report = report.write.get();
  const pid_t pid = ::fork();
  if (pid < 0) fail(errno, "fork");
  if (pid == 0) exec_child(plan);
  // While the parent held this end open, the read below would never reach end of file after a
  // successful exec.
  report.write.reset();
  int error = 0;
  ssize_t n;
  while ((n = ::read(report.read.get(), &error, sizeof error)) < 0 && errno == EINTR) {
  }
  // A whole int is the child's errno; 0 bytes mean that the exec went through and closed the
  // child's end. Reaping before the throw leaves no zombie.
  if (n == static_cast<ssize_t>(sizeof error)) {
    int status = 0;
    wait_pid(pid, status);
    fail(error, "execve");
  }
  return pid;
}

// Reads both descriptors to end of file, whichever has data first; -1 stands for one already done.
// With a positive `kill_after` (seconds), the child `pid` is killed by SIGKILL once that has passed.
void drain(int out_fd, std::string& out, int err_fd, std::string& err, pid_t pid, double kill_after) {
  // poll skips entries with a negative descriptor and sets their revents to 0. Both streams are
  // watched at once because reading one to its end first could leave the child blocked on a full
  // pipe for the other.
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kill_after);
  // Starting as true without a deadline also keeps wait_ms at -1, so poll blocks until there is
  // something to read.
  bool killed = kill_after <= 0;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    int wait_ms = -1;
    if (!killed) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        ::kill(pid, SIGKILL);
        // The loop goes on after the kill, to collect what the pipes still hold.
        killed = true;
      } else {
        // The cast drops fractions, so 1 is added to avoid waking early: 1.7 ms left counts as 1
        // and waits 2.
        wait_ms = static_cast<int>(left.count()) + 1;
      }
    }
    const int ready = ::poll(fds, 2, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      fail(errno, "poll");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // End of file or a real error retires the stream; after EINTR the next round tries again.
        fds[i].fd = -1;
      }
    }
  }
}

}  // namespace

// WEXITSTATUS has a meaning only after WIFEXITED. On Linux, exit(3) gives wait status 768 (3 <<
// 8), hence 3 here.
int child_result::exit_status() const { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }

int child_result::signal_number() const { return WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0; }

child_result run_child(const std::string& path, const child_options& options) {
  std::vector<std::string> argument_strings{path};
  argument_strings.insert(argument_strings.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv = pointers_to(argument_strings);
  // An unset environment gives an unused empty list, as start is then passed environ; a set but
  // empty one runs the child with no variables.
  std::vector<std::string> environment_strings = options.environment.value_or(std::vector<std::string>{});
  std::vector<char*> envp = pointers_to(environment_strings);

  // An owned_fd that is never opened holds -1, which exec_child takes as the order to close that
  // stream.
  owned_fd in_file;
  if (options.in == child_stdin::dev_null) in_file = open_fd("/dev/null", O_RDONLY);
  if (options.in == child_stdin::file) in_file = open_fd(options.stdin_path, O_RDONLY);
  pipe_ends out;
  if (options.out == child_stdout::pipe || options.out == child_stdout::reader_gone_early) out = make_pipe();
  if (options.out == child_stdout::file) out.write = open_fd(options.stdout_path, O_WRONLY | O_CREAT | O_TRUNC);
  pipe_ends err;
  // A stderr_path takes precedence over stderr_closed. O_NOCTTY keeps a pseudo-terminal from
  // becoming our controlling terminal.
  if (!options.stderr_path.empty()) {
    err.write = open_fd(options.stderr_path, O_WRONLY | O_NOCTTY);
  } else if (!options.stderr_closed) {
    err = make_pipe();
  }

  const pid_t pid = start({argv.data(),
                           options.environment ? envp.data() : environ,
                           {in_file.get(), out.write.get(), err.write.get()},
                           options.file_size_limit,
                           options.address_space_limit,
                           -1});
  // If our copies of the write ends stayed open, drain would never see end of file.
  in_file.reset();
  out.write.reset();
  err.write.reset();
  if (options.out == child_stdout::reader_gone_early) out.read.reset();

  child_result result;
  drain(out.read.get(), result.out, err.read.get(), result.err, pid, options.kill_after_seconds);
  // Holds when neither stream has a read end here, e.g. stdout to a file and stderr closed. drain
  // works on copies of the numbers, so a pipe read to its end still counts as open.
  if (options.kill_after_seconds > 0 && (out.read.get() < 0 && err.read.get() < 0)) {
    // Nothing to drain: the deadline is kept by polling the child itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.kill_after_seconds);
    // WNOHANG gives 0 while the child runs. The pid cannot be reused before it is reaped, so
    // repeated kills still reach this child.
    while (::waitpid(pid, &result.wait_status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) ::kill(pid, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return result;
  }
  if (wait_pid(pid, result.wait_status, &result.max_rss_kib) < 0) fail(errno, "waitpid");
  return result;
}

pid_t start_detached(const std::string& path, const std::vector<std::string>& arguments,
                     const std::string& stderr_path) {
  std::vector<std::string> argument_strings{path};
  argument_strings.insert(argument_strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = pointers_to(argument_strings);
  // Standard input at its end at once; standard output and error into a file of our own, unlinked
  // at once, so that nothing is left behind and no device of the machine is written.
  pipe_ends input = make_pipe();
  // Closed before the fork, so that neither process holds a write end and the child's first read
  // finds end of file.
  input.write.reset();
  std::string pattern = (std::filesystem::temp_directory_path() / "vpscan-detached-XXXXXX").string();
  // mkostemp writes the chosen name over the X's in pattern's own buffer, and unlink then uses it.
  const int log = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (log < 0) fail(errno, "mkostemp");
  const owned_fd log_fd(log);
  ::unlink(pattern.c_str());
  owned_fd err_fd;
  if (!stderr_path.empty()) err_fd = open_fd(stderr_path, O_WRONLY | O_NOCTTY);
  // Our descriptors close on return, while the child keeps its copies from the fork. When both
  // outputs go to the log they share one file offset, so neither overwrites the other.
  return start({argv.data(), environ, {input.read.get(), log_fd.get(), stderr_path.empty() ? log_fd.get() : err_fd.get()},
                -1, -1, -1});
}

child_result wait_for(pid_t pid) {
  child_result result;
  if (wait_pid(pid, result.wait_status, &result.max_rss_kib) < 0) fail(errno, "waitpid");
  return result;
}

std::vector<std::string> inherited_environment_with(const std::string& entry) {
  // The prefix keeps its '=', so "A=1" replaces "A=0" but leaves "AB=2" alone.
  const std::string prefix = entry.substr(0, entry.find('=') + 1);
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind(prefix, 0) != 0) environment.emplace_back(*e);
  }
  environment.push_back(entry);
  return environment;
}

std::string describe_wait_status(int wait_status) {
  if (WIFEXITED(wait_status)) return "exit status " + std::to_string(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) return "killed by signal " + std::to_string(WTERMSIG(wait_status));
  return "wait status " + std::to_string(wait_status);
}

}  // namespace vpscan
