#pragma once

// Runs a built program as a child process (fork and exec, no shell) with chosen standard streams,
// environment and file size limit, and collects what it writes. Test support only; throws
// std::system_error when the child cannot be started.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vpscan {

enum class child_stdin {
  dev_null,
  file,    // read from stdin_path
  closed,  // descriptor 0 closed
};

enum class child_stdout {
  pipe,               // collected
  file,               // written to stdout_path (created or truncated), e.g. /dev/full
  closed,             // descriptor 1 closed
  reader_gone_early,  // a pipe whose read end is closed right after the start
};

struct child_options {
  std::vector<std::string> arguments{};                   // after argv[0], which is the path
  std::optional<std::vector<std::string>> environment{};  // "NAME=value" entries; none: inherit ours
  child_stdin in = child_stdin::dev_null;
  std::string stdin_path{};  // for child_stdin::file
  child_stdout out = child_stdout::pipe;
  std::string stdout_path{};       // for child_stdout::file
  std::string stderr_path{};       // when set, standard error is written there (opened, not created) and not collected
  bool stderr_closed = false;      // descriptor 2 closed (err stays empty)
  long long file_size_limit = -1;  // when >= 0, RLIMIT_FSIZE in bytes (SIGXFSZ ignored: writes fail with EFBIG)
  double kill_after_seconds = 0;   // when > 0, a child still running that long is killed by SIGKILL
  // When >= 0, RLIMIT_AS in bytes, and RLIMIT_STACK (each thread's stack) at 8 MiB.
  long long address_space_limit = -1;
};

struct child_result {
  std::string out;      // empty unless out is child_stdout::pipe
  std::string err;      // empty for a child from start_detached or with stderr_path set
  int wait_status = 0;  // as waitpid reports it
  long max_rss_kib = 0;  // the child's peak resident set (run_child only)

  int exit_status() const;    // -1 when the child did not exit
  int signal_number() const;  // the signal that ended the child, or 0
};

// Starts `path` with SIGPIPE at its default action and no blocked signals, and waits for it.
child_result run_child(const std::string& path, const child_options& options = {});

// Starts `path` with `arguments`, standard input at its end and the output discarded (into an
// unlinked file of its own), or with standard error written to `stderr_path` (opened, not created:
// a file of the test's own or a pseudo-terminal); returns its pid.
pid_t start_detached(const std::string& path, const std::vector<std::string>& arguments,
                     const std::string& stderr_path = {});

// Waits for a child from start_detached; out and err stay empty.
child_result wait_for(pid_t pid);

// Our environment with `entry` ("NAME=value") in place of any NAME entry.
std::vector<std::string> inherited_environment_with(const std::string& entry);

// "exit status N" or "killed by signal N", for failure messages.
std::string describe_wait_status(int wait_status);

}  // namespace vpscan
