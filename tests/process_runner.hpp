#pragma once

// Runs a program by fork/exec (no shell) and collects its exit status and output, for tests of the
// built binaries.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

struct process_result {
  int exit_status = -1;  // -1 when ended by a signal
  int signal = 0;        // the signal that ended it, or 0
  std::string out;       // standard output (empty when redirected)
  std::string err;       // standard error
};

struct process_setup {
  std::string stdout_path;         // when set, standard output goes to this file instead of being captured
  std::string stdin_path;          // when set, standard input comes from this file (default /dev/null)
  long long file_size_limit = -1;  // when >= 0, RLIMIT_FSIZE in bytes (SIGXFSZ ignored: writes fail with EFBIG)
  std::optional<std::string> path_variable;  // when set, the child's PATH instead of the inherited one
};

// Runs args[0] with args and waits for it.
process_result run_process(const std::vector<std::string>& args, const process_setup& setup = {});

// Starts args[0] with all three standard streams on /dev/null; returns its pid.
pid_t start_detached(const std::vector<std::string>& args);

// Waits for a child started by start_detached; the output fields stay empty.
process_result wait_for(pid_t pid);
