#pragma once

// Runs a program as a child process with chosen standard streams and environment, and collects
// what it writes. Test support only; throws std::system_error when the child cannot be started.

#include <optional>
#include <string>
#include <vector>

enum class child_stdout {
  pipe,               // collected
  dev_full,           // /dev/full: every write fails with ENOSPC
  closed,             // descriptor 1 closed
  reader_gone_early,  // a pipe whose read end is closed right after the start
};

struct child_options {
  std::vector<std::string> arguments;                   // after argv[0], which is the path
  std::optional<std::vector<std::string>> environment;  // "NAME=value" entries; none: inherit ours
  bool close_stdin = false;                             // otherwise stdin is /dev/null
  child_stdout out = child_stdout::pipe;
};

struct child_result {
  std::string out;  // empty unless out is child_stdout::pipe
  std::string err;
  int wait_status;  // as waitpid reports it
};

// Starts `path` with SIGPIPE at its default action and no blocked signals, and waits for it.
child_result run_child(const std::string& path, const child_options& options);

// "exit status N" or "killed by signal N", for failure messages.
std::string describe_wait_status(int wait_status);
