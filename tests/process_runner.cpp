/*
 * Starts child programs with fork and execve, captures their output through close-on-exec pipes
 * and turns the wait status into a result. run_process builds the argument and environment arrays
 * before forking, closes its copies of the child's descriptors, drains both pipes to end of file
 * and only then reaps the child. start_detached shares the child-side setup but returns at once,
 * leaving its caller to reap the child with wait_for. A failed execve shows up as exit status 127,
 * not as an exception.
 */
#include "tests/process_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

// The pointers refer into `args`, so those strings must outlive the array unchanged. The closing
// null is the terminator execve needs.
std::vector<char*> argv_of(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// The inherited environment, with PATH replaced when `path` is set. The strings live in `storage`.
std::vector<char*> environment_of(const std::optional<std::string>& path, std::vector<std::string>& storage) {
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!path || std::strncmp(*entry, "PATH=", 5) != 0) storage.emplace_back(*entry);
  }
  if (path) storage.push_back("PATH=" + *path);
  // Pointers are taken only once `storage` is complete: a later push_back could reallocate it and
  // leave them dangling.
  return argv_of(storage);
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(std::vector<char*>& argv, std::vector<char*>& envp, int in_fd, int out_fd, int err_fd,
                             long long file_size_limit) {
  const int null_fd = ::open("/dev/null", O_RDWR);
  ::dup2(in_fd >= 0 ? in_fd : null_fd, STDIN_FILENO);
  ::dup2(out_fd >= 0 ? out_fd : null_fd, STDOUT_FILENO);
  ::dup2(err_fd >= 0 ? err_fd : null_fd, STDERR_FILENO);
  // Ignored signals and resource limits both survive execve, so setting them here reaches the new
  // program. Zero is a real limit; only a negative value means none.
  if (file_size_limit >= 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

// Does one read per call. End of file, or an error other than EINTR, closes the descriptor and
// sets it to -1, which is how run_process's loop learns that the stream is finished.
void read_available(int& fd, std::string& into) {
  char buffer[65536];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
  } else if (n == 0 || errno != EINTR) {
    ::close(fd);
    fd = -1;
  }
}

}  // namespace

process_result wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  process_result result;
  // Exit status 3 gives {3, 0}; death by SIGKILL leaves exit_status at -1 and sets signal to 9.
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

process_result run_process(const std::vector<std::string>& args, const process_setup& setup) {
  std::vector<char*> argv = argv_of(args);
  std::vector<std::string> environment;
  std::vector<char*> envp = environment_of(setup.path_variable, environment);
  int in_file = -1;
  if (!setup.stdin_path.empty()) {
    in_file = ::open(setup.stdin_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in_file < 0) throw std::runtime_error("cannot open " + setup.stdin_path);
  }
  int out_pipe[2] = {-1, -1};
  int err_pipe[2];
  int out_file = -1;
  if (setup.stdout_path.empty()) {
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  } else {
    out_file = ::open(setup.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out_file < 0) throw std::runtime_error("cannot open " + setup.stdout_path);
  }
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    exec_child(argv, envp, in_file, out_file >= 0 ? out_file : out_pipe[1], err_pipe[1], setup.file_size_limit);
  }
  if (in_file >= 0) ::close(in_file);
  // A pipe reports end of file only when every write end is closed, so keeping this one open would
  // make the loop below wait forever.
  if (out_pipe[1] >= 0) ::close(out_pipe[1]);
  if (out_file >= 0) ::close(out_file);
  ::close(err_pipe[1]);

  std::string out, err;
  int out_fd = out_pipe[0];
  int err_fd = err_pipe[0];
  while (out_fd >= 0 || err_fd >= 0) {
    // poll skips negative descriptors and reports revents 0 for them, so a finished stream can
    // keep its slot.
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    // Any event counts, not just POLLIN: a hang-up without data must still reach read, whose 0
    // closes the descriptor.
    if (out_fd >= 0 && fds[0].revents != 0) read_available(out_fd, out);
    if (err_fd >= 0 && fds[1].revents != 0) read_available(err_fd, err);
  }
  // Waiting before draining could deadlock, with the child blocked on a full pipe.
  process_result result = wait_for(pid);
  result.out = std::move(out);
  result.err = std::move(err);
  return result;
}

pid_t start_detached(const std::vector<std::string>& args) {
  std::vector<char*> argv = argv_of(args);
  std::vector<std::string> environment;
  std::vector<char*> envp = environment_of(std::nullopt, environment);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) exec_child(argv, envp, -1, -1, -1, -1);
  return pid;
}
