// vpexplore's outputs (scan -o, scan --plot, plot -o): a file appears complete or not at all, keeps
// its permissions and its links; devices, FIFOs, sockets and descriptors are written straight into;
// a name that cannot be written fails at once with one line and status 1; one run never writes a
// file twice or over its input (status 2). Every target lives in the test's own folder.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

#include "tests/support/explorer_support.hpp"
#include "tests/support/gnuplot_available.hpp"
#include "tests/support/private_nodes.hpp"

namespace vpscan {

namespace fs = std::filesystem;

namespace {

// Targets are filled with this text before a run, so a check can tell a file left alone from one
// that was replaced, emptied or partly written.
const std::string old_contents = "old contents\n";
// Has no -o, so run as it stands it prints its listing to standard output; scan_to adds the
// target.
const std::vector<std::string> small_scan = {"scan", "--points", "4"};

// Runs the program afresh and takes what it prints. The tests compare this text with what other
// runs write to files, which relies on the listing being the same from run to run and not
// depending on the output's name.
std::string listing_of_small_scan() { return vpexplore(small_scan).out; }

std::vector<std::string> scan_to(const std::string& target) {
  std::vector<std::string> args = small_scan;
  args.insert(args.end(), {"-o", target});
  return args;
}

// Uses lstat, so a symlink is reported as itself and not as its target. A failed call is recorded
// without ending the test, and the zeroed struct is returned.
struct stat status_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

mode_t current_umask() {
  // The umask can be read only by setting it, so it is 0 for a moment and then put back. It
  // belongs to the whole process: a file created by another thread between the two calls would get
  // unmasked permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// --- files: replaced atomically, through links ----------------------------------------------------

struct file_case {
  std::string what;
  // Runs inside the case's fresh folder; the name it returns is relative to that folder, and the
  // test joins the two.
  std::function<std::string(const fs::path& folder)> setup;  // makes the target, returns the name to pass
  std::string written;                                       // the file that gets the listing
  mode_t mode;                                               // its permission bits afterwards
  // In sorted order, top level only: a file inside "sub" shows up just as "sub".
  std::vector<std::string> names;                            // the folder's entries afterwards
};

// Each case gets its own folder, runs the small scan onto the prepared name, then checks the
// contents, the permission bits, the folder's entries and that links are still links.
TEST(ExplorerOutputFile, FilesAreReplacedWithTheirModeAndLinksStayLinks) {
  // 255 bytes is the longest file name Linux's common file systems take, so a temporary named by
  // adding anything to the target's own name could not be created.
  const std::string long_name(255, 'n');
  // A target that did not exist is expected with the usual creation mode: with a umask of 022,
  // 0666 becomes 0644.
  const file_case cases[] = {
      {"absent",
       [](const fs::path&) { return std::string("new.tsv"); },
       "new.tsv",
       static_cast<mode_t>(0666 & ~current_umask()),
       {"new.tsv"}},
      {"regular, mode 0640",
       [](const fs::path& d) {
         // The chmod after the write sets the exact bits, since a mode given at creation would be
         // cut by the umask.
         write_file(d / "old.tsv", old_contents);
         ::chmod((d / "old.tsv").c_str(), 0640);
         return std::string("old.tsv");
       },
       "old.tsv",
       0640,
       {"old.tsv"}},
      {"regular, mode 0604 (odd bits kept)",
       [](const fs::path& d) {
         // 0604 lets others read but not the group, a pattern that a common umask such as 022
         // would not produce from 0666, so it can only come from copying the old file's bits.
         write_file(d / "odd.tsv", old_contents);
         ::chmod((d / "odd.tsv").c_str(), 0604);
         return std::string("odd.tsv");
       },
       "odd.tsv",
       0604,
       {"odd.tsv"}},
      {"symlink to a file",
       [](const fs::path& d) {
         write_file(d / "target.tsv", old_contents);
         // The link's text is relative, so it is resolved from the folder that holds the link and
         // not from the working directory.
         fs::create_symlink("target.tsv", d / "link.tsv");
         return std::string("link.tsv");
       },
       "target.tsv",
       0644 & ~current_umask(),
       {"link.tsv", "target.tsv"}},
      {"chain of relative links into a subfolder",
       [](const fs::path& d) {
         fs::create_directory(d / "sub");
         write_file(d / "sub" / "target.tsv", old_contents);
         // "outer" leads to sub/inner, whose text "target.tsv" counts from sub. Resolving it from
         // the top folder instead would create a target.tsv there, and the check of the names
         // would show it.
         fs::create_symlink("target.tsv", d / "sub" / "inner");
         fs::create_symlink("sub/inner", d / "outer");
         return std::string("outer");
       },
       "sub/target.tsv",
       0644 & ~current_umask(),
       {"outer", "sub"}},
      {"dangling symlink",
       [](const fs::path& d) {
         // made.tsv does not exist yet: the run has to create the file the link points to, and
         // leave the link in place.
         fs::create_symlink("made.tsv", d / "dangling");
         return std::string("dangling");
       },
       "made.tsv",
       static_cast<mode_t>(0666 & ~current_umask()),
       {"dangling", "made.tsv"}},
      {"name of 255 bytes",
       [long_name](const fs::path&) { return long_name; },
       long_name,
       static_cast<mode_t>(0666 & ~current_umask()),
       {long_name}},
  };
  const std::string expected = listing_of_small_scan();
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.what);
    const scratch_folder folder;
    const std::string name = c.setup(folder.path());
    const child_result written = vpexplore(scan_to((folder.path() / name).string()));
    EXPECT_EQ(written.exit_status(), 0) << written.err;
    EXPECT_EQ(written.err, "");
    EXPECT_EQ(read_file(folder.path() / c.written), expected);
    // 07777 drops the file type from st_mode but keeps the setuid, setgid and sticky bits along
    // with the permissions.
    EXPECT_EQ(status_of(folder.path() / c.written).st_mode & 07777, c.mode);
    // A temporary file left behind would show up here as an extra entry.
    EXPECT_EQ(folder.names(), c.names);
    for (const char* link : {"link.tsv", "outer", "dangling"}) {
      // symlink_status looks at the link itself, so a link is found even when its target is
      // missing; cases that made no link of this name are passed over.
      if (fs::exists(fs::symlink_status(folder.path() / link))) {
        EXPECT_TRUE(fs::is_symlink(folder.path() / link)) << link;
      }
    }
  }
}

TEST(ExplorerOutputFile, RootKeepsOwnerGroupAndSpecialBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "changing owners needs root";
  const scratch_folder folder;
  const fs::path target = folder.path() / "owned.tsv";
  // A file without write bits, one with setuid and setgid, and one with the sticky bit. From the
  // second round on, the target is the file the previous run left.
  for (const mode_t mode : {mode_t{0444}, mode_t{06755}, mode_t{01600}}) {
    SCOPED_TRACE(mode);
    write_file(target, old_contents);
    // The owner is set before the mode because Linux clears setuid and setgid on an executable
    // file when its owner changes: in the other order 06755 would end up as 0755.
    ASSERT_EQ(::chown(target.c_str(), 1234, 5678), 0);
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    const child_result written = vpexplore(scan_to(target.string()));
    EXPECT_EQ(written.exit_status(), 0) << written.err;
    const struct stat info = status_of(target);
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 5678u);
    EXPECT_EQ(read_file(target), listing_of_small_scan());
  }
}

// --- devices, FIFOs, sockets, descriptors: written straight into ------------------------------------

TEST(ExplorerOutputFile, DevicesStayDevicesAndTakeTheWritesOrTheirFailure) {
  const scratch_folder folder;
  // The nodes are made in the test's folder, so a program that replaced its target would destroy
  // these and not the system's /dev/null or /dev/full.
  const fs::path null = folder.path() / "null", full = folder.path() / "full";
  REQUIRE_CHAR_DEVICE(null, 1, 3);
  REQUIRE_CHAR_DEVICE(full, 1, 7);
  const child_result to_null = vpexplore(scan_to(null.string()));
  EXPECT_EQ(to_null.exit_status(), 0) << to_null.err;
  EXPECT_EQ(to_null.err, "");
  // The full device can be opened like any other, but writes to it fail with ENOSPC, so the error
  // comes from writing and not from opening.
  const child_result to_full = vpexplore(scan_to(full.string()));
  EXPECT_EQ(to_full.exit_status(), 1);
  EXPECT_EQ(to_full.err, "vpexplore: cannot write " + full.string() + ": No space left on device\n");
  for (const fs::path& node : {null, full}) {
    const struct stat info = status_of(node);
    // Had the output been renamed over the node, a regular file would stand here.
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << node;
  }
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"full", "null"}));
}

TEST(ExplorerOutputFile, FifoAndSocketReadersGetTheListing) {
  const scratch_folder folder;
  const std::string expected = listing_of_small_scan();
  const fs::path fifo = folder.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string from_fifo;
  // Opening a FIFO for writing waits until someone opens it for reading, so the reader must
  // already be running in its own thread when the program starts. from_fifo is looked at only
  // after the join, when that thread is done with it.
  std::thread reader([&] { from_fifo = read_file(fifo); });
  const child_result into_fifo = vpexplore(scan_to(fifo.string()));
  reader.join();
  EXPECT_EQ(into_fifo.exit_status(), 0) << into_fifo.err;
  EXPECT_EQ(from_fifo, expected);
  EXPECT_TRUE(S_ISFIFO(status_of(fifo).st_mode));

  // A socket's node cannot be opened like a file (open fails with ENXIO), so to deliver the
  // listing the program has to connect to it.
  const fs::path socket_path = folder.path() / "socket";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than sun_path holds; as the address was zeroed, the path stays
  // terminated.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Listening starts before the program does, so its connection is queued even if the server
  // thread has not reached accept yet.
  ASSERT_EQ(::listen(listener, 1), 0);
  std::string from_socket;
  std::thread server([&] {
    const int connection = ::accept(listener, nullptr, nullptr);
    char buffer[4096];
    // read returns 0 once the program has closed its end, which ends the loop with the whole
    // listing collected; an error ends it too.
    for (ssize_t n; (n = ::read(connection, buffer, sizeof buffer)) > 0;)
      from_socket.append(buffer, static_cast<std::size_t>(n));
    ::close(connection);
  });
  const child_result into_socket = vpexplore(scan_to(socket_path.string()));
  server.join();
  ::close(listener);
  EXPECT_EQ(into_socket.exit_status(), 0) << into_socket.err;
  EXPECT_EQ(from_socket, expected);
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"fifo", "socket"}));
}

TEST(ExplorerOutputFile, DashAndLinksToStandardOutputWriteToTheOpenDescriptor) {
  const scratch_folder folder;
  const std::string expected = listing_of_small_scan();
  // A link of our own, like /dev/stdout, to the process's descriptor 1.
  fs::create_symlink("/proc/self/fd/1", folder.path() / "stdout");
  // /proc/self is resolved by the process that follows the link, so the link means the child's
  // standard output and not the test's.
  for (const std::string& name : {std::string("-"), (folder.path() / "stdout").string()}) {
    SCOPED_TRACE(name);
    const child_result piped = vpexplore(scan_to(name));
    EXPECT_EQ(piped.exit_status(), 0) << piped.err;
    EXPECT_EQ(piped.out, expected);
    // Standard output on a file: written through the shell's open file, which is neither replaced nor renamed.
    child_options on_file;
    on_file.out = child_stdout::file;
    on_file.stdout_path = (folder.path() / "captured").string();
    // Creates the file before the run, so that its inode can be noted, and empties it again for
    // the second name.
    write_file(on_file.stdout_path, "");
    const ino_t inode = status_of(on_file.stdout_path).st_ino;
    EXPECT_EQ(vpexplore(scan_to(name), on_file).exit_status(), 0);
    EXPECT_EQ(read_file(on_file.stdout_path), expected);
    // A file renamed into place would have another inode, even with the same contents.
    EXPECT_EQ(status_of(on_file.stdout_path).st_ino, inode);
  }
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"captured", "stdout"}));
}

// --- names that cannot be written: one line, status 1, before the sweep ------------------------------

TEST(ExplorerOutputFile, UnwritableNamesFailAtOnceWithOneLineAndStatusOne) {
  const scratch_folder folder;
  const fs::path d = folder.path();
  fs::create_directory(d / "folder.png");
  write_file(d / "file", "");
  // The two links point at each other, so following either one never reaches a file and the system
  // gives up with ELOOP.
  fs::create_symlink("loop_b", d / "loop_a");
  fs::create_symlink("loop_a", d / "loop_b");
  // Targets are relative to the test's folder, while the expected message carries the full path as
  // passed, followed by the system's text for the error.
  const struct {
    std::vector<std::string> args;
    std::string target;
    std::string reason;
  } cases[] = {
      {{"scan", "-o"}, "folder.png", "Is a directory"},
      {{"scan", "--plot"}, "folder.png", "Is a directory"},
      {{"scan", "-o"}, "missing/x.tsv", "No such file or directory"},
      {{"scan", "--plot"}, "missing/x.svg", "No such file or directory"},
      {{"scan", "-o"}, "file/x.tsv", "Not a directory"},
      {{"scan", "-o"}, "loop_a", "Too many levels of symbolic links"},
      {{"plot", "-", "-o"}, "folder.png", "Is a directory"},
      {{"plot", "-", "-o"}, "missing/x.png", "No such file or directory"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back((d / c.target).string());
    if (args[0] == "scan") args.insert(args.end(), {"--points", "5000"});  // a sweep that would never finish
    SCOPED_TRACE(::testing::PrintToString(args));
    const auto start = std::chrono::steady_clock::now();
    const child_result failed = vpexplore(args);
    // With the 5000-point grid, ending within five seconds shows that the name was tried before
    // the sweep and not after it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(failed.exit_status(), 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "vpexplore: cannot write " + (d / c.target).string() + ": " + c.reason + "\n");
    // Nothing was created on the way: no "missing" folder, no temporary, and both links are still
    // there.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"file", "folder.png", "loop_a", "loop_b"}));
  }
}

TEST(ExplorerOutputFile, FullAndReadOnlyFileSystemsFailWithStatusOneAndKeepTheOldFile) {
  const scratch_folder folder;
  // With 4 KiB pages, 64k is 16 pages: old.json takes one and the 60 KiB filler fifteen, so no
  // page is left for new data.
  tmpfs_mount disk(folder.path() / "disk", "size=64k");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const fs::path d = folder.path() / "disk";
  write_file(d / "old.json", old_contents);
  write_file(d / "filler", std::string(60 * 1024, 'x'));  // what is left is less than any output below
  // Lists the mounted folder, sorted because directory_iterator gives entries in no set order.
  const auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> before = names();
  const std::vector<std::string> big_scan = {"scan", "--points", "12", "--slots", "20000", "--format", "json"};
  std::vector<std::string> args = big_scan;
  args.insert(args.end(), {"-o", (d / "old.json").string()});
  const child_result full = vpexplore(args);
  EXPECT_EQ(full.exit_status(), 1);
  EXPECT_EQ(full.err, "vpexplore: cannot write " + (d / "old.json").string() + ": No space left on device\n");
  EXPECT_EQ(read_file(d / "old.json"), old_contents);
  EXPECT_EQ(names(), before);
  if (have_gnuplot()) {
    // The listing goes beside the mount, not into it, where there is no room for it.
    write_file(folder.path() / "in.tsv", listing_of_small_scan());
    const child_result picture = vpexplore({"plot", (folder.path() / "in.tsv").string(), "-o", (d / "p.svg").string()});
    EXPECT_EQ(picture.exit_status(), 1);
    EXPECT_EQ(picture.err, "vpexplore: cannot write " + (d / "p.svg").string() + ": No space left on device\n");
    EXPECT_EQ(names(), before);
  }
  // Comes last, because nothing can be written to the mount afterwards. The disk is still full, so
  // the next message also shows that the read-only error is the one reported.
  ASSERT_TRUE(disk.make_read_only());
  const child_result read_only = vpexplore(scan_to((d / "old.json").string()));
  EXPECT_EQ(read_only.exit_status(), 1);
  EXPECT_EQ(read_only.err, "vpexplore: cannot write " + (d / "old.json").string() + ": Read-only file system\n");
  EXPECT_EQ(read_file(d / "old.json"), old_contents);
}

// --- one run, one write per file ---------------------------------------------------------------------

TEST(ExplorerOutputFile, TheSameFileTwiceIsRefusedBeforeAnyWork) {
  const scratch_folder folder;
  const fs::path d = folder.path();
  write_file(d / "a.tsv", listing_of_small_scan());
  // Two names for one inode: comparing paths would not find them equal, comparing device and inode
  // does.
  fs::create_hard_link(d / "a.tsv", d / "hard.svg");
  // Its target does not exist, so there is no inode to compare; the clash with -o absent.png shows
  // only once the link is resolved to a path.
  fs::create_symlink("absent.png", d / "to_absent.png");
  fs::create_symlink("/proc/self/fd/1", d / "stdout.png");
  const std::string D = d.string() + "/";
  // x.png is never created, so the plot case that names it as both listing and output must be
  // refused as the same file, ahead of any complaint that the listing is missing.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"scan", "-o", D + "x.png", "--plot", D + "x.png"},
       "-o " + D + "x.png and --plot " + D + "x.png are the same file"},
      {{"scan", "-o", D + "absent.png", "--plot", D + "to_absent.png"},
       "-o " + D + "absent.png and --plot " + D + "to_absent.png are the same file"},
      {{"scan", "-o", D + "a.tsv", "--plot", D + "hard.svg"},
       "-o " + D + "a.tsv and --plot " + D + "hard.svg are the same file"},
      {{"scan", "--plot", D + "stdout.png"}, "standard output and --plot " + D + "stdout.png are the same file"},
      {{"plot", D + "x.png", "-o", D + "x.png"}, "-o " + D + "x.png and the listing " + D + "x.png are the same file"},
      {{"plot", D + "a.tsv", "-o", D + "hard.svg"},
       "-o " + D + "hard.svg and the listing " + D + "a.tsv are the same file"},
      {{"plot", "-", "-o", D + "hard.svg"}, "-o " + D + "hard.svg and the listing - are the same file"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    if (args[0] == "scan") args.insert(args.end(), {"--points", "5000"});
    SCOPED_TRACE(::testing::PrintToString(args));
    child_options from_listing;
    from_listing.in = child_stdin::file;
    // Standard input is a.tsv itself, which makes "plot - -o hard.svg" read and write the same
    // inode under a different name.
    from_listing.stdin_path = (d / "a.tsv").string();
    const auto start = std::chrono::steady_clock::now();
    const child_result refused = vpexplore(args, from_listing);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Status 2, as for a wrong command line, where a name that cannot be written gives 1.
    EXPECT_EQ(refused.exit_status(), 2);
    EXPECT_EQ(refused.err, "vpexplore: " + c.message + "\n");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.tsv", "hard.svg", "stdout.png", "to_absent.png"}));
  }
}

// --- failures while writing --------------------------------------------------------------------------

TEST(ExplorerOutputFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  const scratch_folder folder;
  const auto target = folder.path() / "scan.csv";
  write_file(target, old_contents);
  // The file size limit makes the writes fail part way (EFBIG), as a full disk would.
  child_options limited;
  // The listing is longer than 100 bytes, so it cannot be completed. Past the limit the kernel
  // also sends SIGXFSZ, which by default ends the process; the status and message below are
  // reached only where that signal does not kill it.
  limited.file_size_limit = 100;
  const child_result failed = vpexplore({"scan", "--points", "8", "--format", "csv", "-o", target.string()}, limited);
  EXPECT_EQ(failed.exit_status(), 1);
  EXPECT_EQ(failed.err, "vpexplore: cannot write " + target.string() + ": File too large\n");
  EXPECT_EQ(read_file(target), old_contents);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"scan.csv"});
}

TEST(ExplorerOutputFile, InterruptedRunKeepsTheOldFileAndLeavesNoTemporary) {
  const scratch_folder folder;
  const auto target = folder.path() / "scan.tsv";
  write_file(target, old_contents);
  // A grid far too large to finish: the run is ended by the signal while it sweeps.
  const pid_t pid =
      start_detached(VPEXPLORE_PATH, {"scan", "--points", "2000", "--threads", "1", "-o", target.string()});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // scan.tsv is the one entry at first, so a second means the program has opened its temporary.
  // The deadline keeps the test from waiting forever if none appears.
  while (folder.names().size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Recorded without stopping the test, so the child is still signalled and waited for below.
  EXPECT_EQ(folder.names().size(), 2u) << "the temporary file should appear during the sweep";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // past its creation, well into the sweep
  ::kill(pid, SIGTERM);
  const child_result ended = wait_for(pid);
  // The run must clean up and still end by the signal itself, so that its parent sees it as
  // interrupted and not as an ordinary exit.
  EXPECT_EQ(ended.signal_number(), SIGTERM);
  EXPECT_EQ(read_file(target), old_contents);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"scan.tsv"});
}

TEST(ExplorerOutputFile, StandardOutputThatCannotBeWrittenEndsWithOneLineAndStatusOne) {
  const scratch_folder folder;
  const fs::path full = folder.path() / "full";
  REQUIRE_CHAR_DEVICE(full, 1, 7);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"scan", "--points", "4"},
                                               {"scan", "--points", "4", "--format", "csv"},
                                               {"scan", "--points", "4", "--format", "json", "-o", "-"},
                                               {"point", "0.5", "0.5", "0.5", "0.5", "0.5"},
                                               {"--help"},
                                               {"--version"},
                                               {"plot", "--help"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    // Opening the full device succeeds and the writes fail. A text as short as the version may
    // stay buffered until the last flush, so the failure has to be noticed even at the very end of
    // the run.
    child_options on_full;
    on_full.out = child_stdout::file;
    on_full.stdout_path = full.string();
    const child_result failed = vpexplore(args, on_full);
    EXPECT_EQ(failed.exit_status(), 1);
    EXPECT_EQ(failed.err, "vpexplore: write error: No space left on device\n");
    child_options closed;
    // With descriptor 1 closed there is nothing to write to, so the error is EBADF in place of
    // ENOSPC; the line and status keep the same form.
    closed.out = child_stdout::closed;
    const child_result unwritable = vpexplore(args, closed);
    EXPECT_EQ(unwritable.exit_status(), 1);
    EXPECT_EQ(unwritable.err, "vpexplore: write error: Bad file descriptor\n");
  }
}

// A closed standard error is held by the program before it opens anything, so the output file never
// takes its number: the progress bar and the warnings go nowhere, and the file holds the listing alone.
TEST(ExplorerOutputFile, ClosedStandardErrorNeverReachesTheOutputFile) {
  const scratch_folder folder;
  const auto target = folder.path() / "out";
  const std::vector<std::string> frontier = {"frontier", "--slots", "3", "--max-boxes", "1000"};  // warns: slots open
  for (const std::vector<std::string>& args : {with(small_scan, {"--progress", "always"}), frontier}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    // The same command with standard error open gives the reference listing, and shows that the
    // open slots are a warning and not a failure.
    const child_result plain = vpexplore(args);
    ASSERT_EQ(plain.exit_status(), 0) << plain.err;
    child_options closed;
    // A newly opened file gets the lowest free descriptor, so with 2 closed the output could land
    // there and collect whatever is printed to standard error.
    closed.stderr_closed = true;
    const child_result written = vpexplore(with(args, {"-o", target.string()}), closed);
    EXPECT_EQ(written.exit_status(), 0);
    // The second round writes over the first round's file, so equality also shows that nothing of
    // the earlier listing remains.
    EXPECT_EQ(read_file(target), plain.out);
  }
}

}  // namespace

}  // namespace vpscan
