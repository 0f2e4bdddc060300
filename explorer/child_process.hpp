#pragma once

// Runs a program as a filter, without a shell: argv goes to posix_spawnp as is, `input` is written
// to its standard input, its standard output is handed to a sink as it arrives and its standard
// error is kept.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vpscan {

struct child_outcome {
  int spawn_error = 0;       // errno of a failed start (nothing ran); 0 when the program started
  int exit_status = -1;      // exit status when the program exited, else -1
  int signal = 0;            // signal that ended the program, else 0
  bool timed_out = false;    // it ran past the time limit and was killed (signal is then SIGKILL)
  std::string error_output;  // its standard error (the first 64 KiB)
};

// Runs argv[0] (searched in PATH) with `argv`, feeds it `input` then end of file, and waits for it.
// A program that stops reading early gets no more input (no SIGPIPE reaches this process). With a
// time limit above 0, a program still running that many seconds after its start is killed.
child_outcome run_filter(const std::vector<std::string>& argv, std::string_view input,
                         const std::function<void(const char* data, std::size_t size)>& on_output,
                         double time_limit_seconds = 0);

}  // namespace vpscan
