/*
 * Runs a program with its three standard streams on pipes, feeding it the input and passing its
 * output to a callback as it arrives. One poll loop on the calling thread serves all the pipes, so
 * a child that stops reading until its output is drained does not lock up with the parent. Once
 * the loop ends, the remaining pipe ends are closed and the child is waited for, which yields its
 * exit status or signal. A failure to start is reported in spawn_error instead, without any
 * waiting.
 */
#include "explorer/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>

extern char** environ;

namespace vpscan {

namespace {

// Checked before each append, not after: with 65535 bytes held, a read of 65536 is still kept
// whole, so up to 131071 can be stored.
constexpr std::size_t max_error_output = 65536;

struct pipe_pair {
  int read_end = -1;
  int write_end = -1;
};

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool open_pipe(pipe_pair& p) {
  int fds[2];
  // Close-on-exec keeps the parent's ends out of the child, which would otherwise hold a writer of
  // its own input and never see it end. The copies that dup2 makes in the child do not carry the
  // flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  p = {fds[0], fds[1]};
  return true;
}

// SIGPIPE blocked for this thread while it lives; a SIGPIPE raised meanwhile is swallowed.
class sigpipe_guard {
 public:
  sigpipe_guard() {
    sigemptyset(&pipe_set_);
    sigaddset(&pipe_set_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE already pending belongs to someone else, and the destructor must leave it.
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_set_, &old_mask_);
  }
  ~sigpipe_guard() {
    sigset_t pending;
    sigpending(&pending);
    if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
      const timespec zero{0, 0};
      // Takes the pending signal without waiting. This must come before the old mask returns, or
      // the signal would be delivered then.
      sigtimedwait(&pipe_set_, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  sigpipe_guard(const sigpipe_guard&) = delete;
  sigpipe_guard& operator=(const sigpipe_guard&) = delete;

 private:
  sigset_t pipe_set_;
  sigset_t old_mask_;
  bool was_pending_ = false;
};

// Milliseconds from now until `deadline` for poll, at least 0; -1 (wait for ever) without a limit.
int poll_timeout(bool limited, std::chrono::steady_clock::time_point deadline) {
  if (!limited) return -1;
  // Rounded up, since 0.4 ms cut to 0 would make poll return at once and the child be killed
  // before its deadline.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

}  // namespace

child_outcome run_filter(const std::vector<std::string>& argv, std::string_view input,
                         const std::function<void(const char* data, std::size_t size)>& on_output,
                         double time_limit_seconds) {
  // Zero, negative, infinite and NaN limits all mean no limit.
  const bool limited = time_limit_seconds > 0 && std::isfinite(time_limit_seconds);
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(limited ? time_limit_seconds : 0.0));
  child_outcome outcome;
  pipe_pair in, out, err;
  if (!open_pipe(in) || !open_pipe(out) || !open_pipe(err)) {
    outcome.spawn_error = errno;
    for (int* fd : {&in.read_end, &in.write_end, &out.read_end, &out.write_end, &err.read_end, &err.write_end}) {
      close_fd(*fd);
    }
    return outcome;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read_end, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write_end, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write_end, STDERR_FILENO);
  std::vector<char*> args;
  // The pointers refer to the caller's strings, which outlive the spawn; the list must end with a
  // null.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up the child's ends: while it held a writer of the output pipes itself,
  // reading them would never reach the end.
  close_fd(in.read_end);
  close_fd(out.write_end);
  close_fd(err.write_end);
  if (spawned != 0) {
    // posix_spawnp returns its error number instead of setting errno.
    outcome.spawn_error = spawned;
    close_fd(in.write_end);
    close_fd(out.read_end);
    close_fd(err.read_end);
    return outcome;
  }

  {
    // If the child exits without reading all its input, the write then fails with EPIPE instead of
    // ending this process.
    const sigpipe_guard guard;
    ::fcntl(in.write_end, F_SETFL, ::fcntl(in.write_end, F_GETFL) | O_NONBLOCK);
    // The input pipe was made non-blocking because a write larger than its free space would
    // otherwise stall here, with nobody draining the output.
    std::size_t written = 0;
    if (input.empty()) close_fd(in.write_end);
    char buffer[65536];
    while (in.write_end >= 0 || out.read_end >= 0 || err.read_end >= 0) {
      // A closed end is -1, which poll skips, leaving its revents 0.
      pollfd fds[3] = {{in.write_end, POLLOUT, 0}, {out.read_end, POLLIN, 0}, {err.read_end, POLLIN, 0}};
      const int ready = ::poll(fds, 3, poll_timeout(limited, deadline));
      if (ready < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (ready == 0) {  // the time limit: the program, and whatever holds its pipes, get no more
        ::kill(pid, SIGKILL);
        outcome.timed_out = true;
        break;
      }
      // Any event counts, not just POLLOUT: when the reader is gone, the write fails and that
      // closes the pipe.
      if (in.write_end >= 0 && fds[0].revents != 0) {
        const ssize_t n = ::write(in.write_end, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) close_fd(in.write_end);
      }
      for (int i : {1, 2}) {
        int& fd = i == 1 ? out.read_end : err.read_end;
        if (fd < 0 || fds[i].revents == 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the stream; a real error closes the pipe too, so the loop can finish.
        if (n <= 0) {
          close_fd(fd);
        } else if (i == 1) {
          on_output(buffer, static_cast<std::size_t>(n));
        } else if (outcome.error_output.size() < max_error_output) {
          outcome.error_output.append(buffer, static_cast<std::size_t>(n));
        }
      }
    }
    close_fd(in.write_end);
    close_fd(out.read_end);
    close_fd(err.read_end);
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return outcome;
  }
  // A child either exits or is ended by a signal, so only one of the two fields is set here.
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

}  // namespace vpscan
