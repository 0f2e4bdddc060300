/*
 * Decides whether two names lead to one file by reducing each to a file_identity and comparing
 * those. An output name goes through resolve_output first, so one that means standard output or a
 * descriptor is looked up with fstat; for an input only "-" is special. The answer describes the
 * files as they are at the time of the call.
 */
#include "io/same_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "io/output_path.hpp"
#include "io/path_parts.hpp"

namespace vpscan {

namespace {

struct file_identity {
  bool by_inode = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;  // when not by inode; empty: matches nothing
};

file_identity of_status(int status, const struct stat& info) {
  // A failed lookup, such as fstat on a closed descriptor, gives the default identity, whose empty
  // path equals nothing, not even itself.
  if (status != 0) return {};
  return {true, info.st_dev, info.st_ino, {}};
}

file_identity of_descriptor(int fd) {
  struct stat info {};
  return of_status(::fstat(fd, &info), info);
}

file_identity of_path(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return of_status(0, info);
  // Absent: its folder's real path and its name.
  char* folder = ::realpath(folder_of(path).c_str(), nullptr);
  // Without a folder to resolve, the name is compared as typed.
  if (folder == nullptr) return {false, 0, 0, path};
  // With the folder resolved, "t.ck" and "./t.ck" agree before the file exists.
  file_identity id{false, 0, 0, std::string(folder) + "/" + base_of(path)};
  std::free(folder);
  return id;
}

file_identity output_identity(const std::string& name) {
  const checked<output_path> target = resolve_output(name);
  if (!target.ok()) return of_path(name);
  switch (target->what) {
    case output_path::kind::standard_output:
      return of_descriptor(STDOUT_FILENO);
    case output_path::kind::descriptor:
      return of_descriptor(target->descriptor);
    case output_path::kind::replace:
    case output_path::kind::straight:
      break;
  }
  return of_path(target->path);
}

file_identity input_identity(const std::string& name) {
  return name == "-" ? of_descriptor(STDIN_FILENO) : of_path(name);
}

bool same(const file_identity& a, const file_identity& b) {
  // A name that stat finds never equals one it does not.
  if (a.by_inode != b.by_inode) return false;
  if (a.by_inode) return a.device == b.device && a.inode == b.inode;
  return !a.path.empty() && a.path == b.path;
}

}  // namespace

bool same_output_file(const std::string& a, const std::string& b) { return same(output_identity(a), output_identity(b)); }

std::string same_file_problem(const std::vector<named_file>& outputs, const std::vector<named_file>& inputs) {
  std::vector<file_identity> written;
  for (const named_file& output : outputs) written.push_back(output_identity(output.name));
  // Each pair of outputs is tried once, then each output against the inputs; two inputs that are
  // the same file are not reported.
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      if (same(written[i], written[j])) return outputs[i].shown + " and " + outputs[j].shown + " are the same file";
    }
    for (const named_file& input : inputs) {
      if (same(written[i], input_identity(input.name)))
        return outputs[i].shown + " and " + input.shown + " are the same file";
    }
  }
  return {};
}

}  // namespace vpscan
