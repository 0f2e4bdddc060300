#pragma once

// Threads the process may run on: its CPU affinity count, else hardware_concurrency, at least 1.
namespace vpscan {

unsigned available_threads();

}  // namespace vpscan
