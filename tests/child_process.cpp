/*
 * Starts a program with posix_spawn, its standard output and error led into pipes or to a special
 * target, and gathers what it writes and how it ended. run_child prepares descriptors, signal
 * state and argument arrays, spawns, closes its own write ends, drains the pipes and only then
 * reaps the child. Draining ends at end of file, which cannot come while the parent still holds a
 * write end; reaping first could hang on a child blocked by a full pipe.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace {

[[noreturn]] void fail(int error, const char* what) { throw std::system_error(error, std::generic_category(), what); }

// The posix_spawn family returns the error number instead of setting errno, so the result itself
// goes to fail.
void check(int result, const char* what) {
  if (result != 0) fail(result, what);
}

struct pipe_ends {
  int read = -1;
  int write = -1;
};

pipe_ends make_pipe() {
  int fds[2];
  // Close-on-exec keeps the original ends out of the child; the copies that adddup2 makes on 1 and
  // 2 stay open.
  if (pipe2(fds, O_CLOEXEC) != 0) fail(errno, "pipe2");
  return {fds[0], fds[1]};
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Reads both descriptors to end of file, whichever has data first.
void drain(int out_fd, std::string& out, int err_fd, std::string& err) {
  // poll skips an entry whose descriptor is negative, so -1 serves both for a stream not collected
  // and for one already finished.
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      fail(errno, "poll");
    }
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a hang-up without data must still reach read, whose 0
      // ends the stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // drain closes what it was given, so the caller must not close these descriptors again.
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
}

}  // namespace

child_result run_child(const std::string& path, const child_options& options) {
  pipe_ends out =
      options.out == child_stdout::pipe || options.out == child_stdout::reader_gone_early ? make_pipe() : pipe_ends{};
  pipe_ends err = make_pipe();

  posix_spawn_file_actions_t actions;
  check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
  if (options.close_stdin) {
    check(posix_spawn_file_actions_addclose(&actions, 0), "addclose 0");
  } else {
    check(posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0), "addopen 0");
  }
  switch (options.out) {
    case child_stdout::pipe:
    case child_stdout::reader_gone_early:
      check(posix_spawn_file_actions_adddup2(&actions, out.write, 1), "adddup2 1");
      break;
    case child_stdout::dev_full:
      check(posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0), "addopen 1");
      break;
    case child_stdout::closed:
      check(posix_spawn_file_actions_addclose(&actions, 1), "addclose 1");
      break;
  }
  check(posix_spawn_file_actions_adddup2(&actions, err.write, 2), "adddup2 2");

  posix_spawnattr_t attributes;
  check(posix_spawnattr_init(&attributes), "posix_spawnattr_init");
  sigset_t default_signals, no_signals;
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGPIPE);
  sigemptyset(&no_signals);
  // Ignored signals and the signal mask survive exec, so both are reset here; without the flags
  // set below the two sets would have no effect.
  check(posix_spawnattr_setsigdefault(&attributes, &default_signals), "setsigdefault");
  check(posix_spawnattr_setsigmask(&attributes, &no_signals), "setsigmask");
  check(posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK), "setflags");

  std::vector<std::string> argument_strings{path};
  argument_strings.insert(argument_strings.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  // These pointers reach into argument_strings, which must not grow from here until the spawn.
  for (std::string& a : argument_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment_strings = options.environment.value_or(std::vector<std::string>{});
  std::vector<char*> envp;
  for (std::string& e : environment_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), options.environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close_fd(out.write);
  close_fd(err.write);
  // The child is already running, so a write made before this close can still succeed.
  if (options.out == child_stdout::reader_gone_early) close_fd(out.read);
  if (spawned != 0) {
    close_fd(out.read);
    close_fd(err.read);
    fail(spawned, "posix_spawn");
  }

  child_result result{{}, {}, 0};
  if (out.read >= 0) {
    drain(out.read, result.out, err.read, result.err);
  } else {
    std::string unused;
    drain(-1, unused, err.read, result.err);
  }
  while (waitpid(pid, &result.wait_status, 0) < 0) {
    if (errno != EINTR) fail(errno, "waitpid");
  }
  return result;
}

std::string describe_wait_status(int wait_status) {
  // On Linux a raw status of 512 reads "exit status 2", and 13 reads "killed by signal 13".
  if (WIFEXITED(wait_status)) return "exit status " + std::to_string(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) return "killed by signal " + std::to_string(WTERMSIG(wait_status));
  return "wait status " + std::to_string(wait_status);
}
