#pragma once

// Device nodes and a tiny file system made inside a test's own folder, so that no test ever writes
// to the machine's /dev/null or /dev/full or fills a real disk. Both need root; callers skip without.

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>

namespace vpscan {

// Makes the character device major:minor at `path` (1:3 null, 1:5 zero, 1:7 full). False when not permitted.
inline bool make_char_device(const std::filesystem::path& path, unsigned major, unsigned minor) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) == 0;
}

// A tmpfs of `size` mounted on a fresh folder `path` for the object's lifetime (unmounted at the end).
class tmpfs_mount {
 public:
  tmpfs_mount(const std::filesystem::path& path, const std::string& options) : path_(path) {
    std::filesystem::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~tmpfs_mount() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  tmpfs_mount(const tmpfs_mount&) = delete;
  tmpfs_mount& operator=(const tmpfs_mount&) = delete;
  bool mounted() const { return mounted_; }
  // Makes it read-only (after files were put in it).
  bool make_read_only() { return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

#define REQUIRE_CHAR_DEVICE(path, major, minor) \
  if (!make_char_device(path, major, minor)) GTEST_SKIP() << "mknod needs root"

}  // namespace vpscan
