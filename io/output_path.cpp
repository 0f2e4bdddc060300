#include "io/output_path.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "io/path_parts.hpp"

namespace vpscan {

namespace {

constexpr int max_links = 40;  // as the kernel's own limit on a path's symlinks

failure failed(const std::string& name, int error_number) { return {name + ": " + std::strerror(error_number)}; }

bool in_proc(const std::string& folder) {
  struct statfs info {};
  return ::statfs(folder.c_str(), &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

// The descriptor N when `path` is /proc/<this process or one of its threads>/fd/N, else -1.
int own_descriptor(const std::string& path) {
  char* real = ::realpath(folder_of(path).c_str(), nullptr);
  if (real == nullptr) return -1;
  const std::string folder = real;
  std::free(real);
  const std::string self = "/proc/" + std::to_string(::getpid());
  const bool ours = folder == self + "/fd" || (folder.starts_with(self + "/task/") && folder.ends_with("/fd"));
  const std::string base = base_of(path);
  int n = -1;
  const auto [end, ec] = std::from_chars(base.data(), base.data() + base.size(), n);
  if (!ours || ec != std::errc() || end != base.data() + base.size()) return -1;
  return n;
}

bool read_link(const std::string& path, std::string& target) {
  std::vector<char> buffer(PATH_MAX);
  const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
  if (n < 0 || static_cast<std::size_t>(n) >= buffer.size()) return false;
  target.assign(buffer.data(), static_cast<std::size_t>(n));
  return true;
}

}  // namespace

checked<output_path> resolve_output(const std::string& name) {
  output_path out;
  if (name == "-") {
    out.what = output_path::kind::standard_output;
    return out;
  }
  std::string path = name;
  for (int links = 0;; ++links) {
    // The links of /proc name open descriptors and other kernel objects, not paths: opened as they are.
    if (in_proc(folder_of(path))) {
      out.descriptor = own_descriptor(path);
      out.what = out.descriptor >= 0 ? output_path::kind::descriptor : output_path::kind::straight;
      out.path = path;
      return out;
    }
    if (::lstat(path.c_str(), &out.info) != 0) {
      if (errno != ENOENT) return failed(name, errno);
      out.path = path;  // absent: created there (a missing folder fails then)
      return out;
    }
    if (!S_ISLNK(out.info.st_mode)) break;
    if (links == max_links) return failed(name, ELOOP);
    std::string target;
    if (!read_link(path, target)) return failed(name, errno != 0 ? errno : ENAMETOOLONG);
    path = target.starts_with('/') ? target : folder_of(path) + "/" + target;
  }
  out.path = path;
  if (S_ISDIR(out.info.st_mode)) return failed(name, EISDIR);
  if (!S_ISREG(out.info.st_mode)) {
    out.what = output_path::kind::straight;
    return out;
  }
  // Replacing is allowed by the folder alone; a file the user may not write is not the user's to replace.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return failed(name, errno);
  out.exists = true;
  return out;
}

}  // namespace vpscan
