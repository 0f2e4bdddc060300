/*
 * Words the reasons for refusing a checkpoint name. The first check returns an empty string when
 * the names go together; the second is for a path where a file already exists, and gives a reason
 * on every path through it.
 */
#include "explorer/checkpoint_names.hpp"

#include "io/checkpoint_file.hpp"
#include "io/checked.hpp"
#include "io/same_file.hpp"
#include "io/whole_file.hpp"

namespace vpscan {

std::string checkpoint_names_problem(const checkpoint_names& names, const std::string& run) {
  const bool resuming = !names.resume.empty();
  // Giving both options is fine when they name one file; same_output_file decides that, not the
  // spelling of the names.
  if (resuming && !names.checkpoint.empty() && !same_output_file(names.checkpoint, names.resume)) {
    return "--checkpoint: a resumed " + run + " keeps checkpointing into " + names.resume;
  }
  const bool to_standard_output = names.output.empty() || names.output == "-";
  // Standard output is entered under the name "-" whether -o was left out or given as "-".
  std::vector<named_file> files{
      to_standard_output ? named_file{"standard output", "-"} : named_file{"-o " + names.output, names.output}};
  if (!names.plot.empty()) files.push_back({"--plot " + names.plot, names.plot});
  files.push_back({(resuming ? "--resume " : "--checkpoint ") + names.name(), names.name()});
  return same_file_problem(files, {});
}

std::string existing_checkpoint_problem(const std::string& path, const std::string& run,
                                        const std::function<bool(const std::vector<unsigned char>&)>& of_this_run) {
  const std::string named = "--checkpoint " + path;
  // Asked before the file is read, so that a running job's checkpoint is reported as in use
  // whatever it holds.
  if (checkpoint_in_use(path)) return named + " is in use by a running " + run;
  const checked<std::vector<unsigned char>> bytes = read_whole_file(path);
  // The cause is recognised by the exact text of the reader's message, so the two must change
  // together. Other read errors fall through to the last message.
  if (!bytes.ok() && bytes.error() == path + ": not a regular file") return named + " is not a regular file";
  if (bytes.ok() && of_this_run(*bytes)) {
    return named + " holds a checkpoint of this " + run + ": continue it with --resume, or remove the file";
  }
  return named + " already exists; it is not overwritten";
}

}  // namespace vpscan
