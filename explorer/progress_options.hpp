#pragma once

// --progress and --progress-every, as scan and frontier take them: which display, and how often a
// log writes a line.

#include <optional>
#include <string_view>

#include "io/checked.hpp"
#include "io/progress_meter.hpp"

namespace vpscan {

// --progress: auto (a bar on a terminal), always (a bar, or a log off a terminal), never, log.
enum class progress_mode { automatic, always, never, log };

// --progress's word for `mode`: "auto", "always", "never", "log".
const char* progress_mode_name(progress_mode mode);

// --progress-every: "S" seconds (parse_seconds) or "P%" of the work, 0.001 <= P <= 100.
checked<log_every> parse_progress_every(std::string_view text);

// The log's interval: `text` as --progress-every reads it; empty, every 60 s and every 10%.
log_every progress_interval(std::string_view text);

// The style `mode` asks for, given whether standard error is a terminal; none for no display.
std::optional<progress_style> progress_style_of(progress_mode mode, bool terminal);

// Whether a run writes a first line of its settings and a last one of its summary: in the log
// style, and under Slurm (`slurm_job`, SLURM_JOB_ID, not empty) unless `mode` is never.
bool announces(progress_mode mode, std::optional<progress_style> style, std::string_view slurm_job);

// SLURM_JOB_ID, or empty when it is not set.
std::string_view slurm_job_id();

}  // namespace vpscan
