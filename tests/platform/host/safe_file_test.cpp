// Files replaced through a temporary file: what lies at the name decides what happens to it,
// a failed write leaves neither a temporary nor an earlier file, and signals wait for the end.
#include "platform/host/safe_file.h"
#include "platform/host/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "process.h"

// A file system without renameat2's flags (NFS, 9p) for the tests of the plain fallback: this
// definition stands in for the C library's in the test program, and while the switch is on
// every rename with flags fails as it does there.
bool renameat2_flags_refused = false;

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) noexcept
{
  if (flags != 0 && renameat2_flags_refused) {
    errno = EINVAL;
    return -1;
  }
  return static_cast<int>(syscall(SYS_renameat2, from_dir, from, to_dir, to, flags));
}

namespace {

const char* const NEW_CONTENT = "the new file\n";
const std::string OUTSIDE_CONTENT = "a file of someone else's\n";

bool put_text(int fd, const void* content)
{
  const char* text = static_cast<const char*>(content);
  return write_whole(fd, text, std::strlen(text));
}

bool fail_full(int, const void*)
{
  errno = ENOSPC;
  return false;
}

// Raises the signal in the middle of the write, then finishes it.
int signal_to_raise = 0;
bool put_text_raising(int fd, const void* content)
{
  const bool half = write_whole(fd, "half ", 5);
  raise(signal_to_raise);
  return half && put_text(fd, content);
}

enum class Planted { nothing, regular, symlink_out, dangling_symlink, directory, fifo, device_link, directory_link };

struct Place {
  std::string root = make_temp_dir();  // holds dir/ and the outside file
  std::string dir = root + "/dir";
  std::string name_path = dir + "/page.png";
  std::string outside = root + "/outside";
  std::string dangling = root + "/never-made";
  ~Place() { remove_tree(root); }
};

void plant(const Place& at, Planted what)
{
  ASSERT_EQ(mkdir(at.dir.c_str(), 0755), 0);
  write_text(at.outside, OUTSIDE_CONTENT);
  switch (what) {
    case Planted::nothing: break;
    case Planted::regular: write_text(at.name_path, "an earlier file\n"); break;
    case Planted::symlink_out: ASSERT_EQ(symlink(at.outside.c_str(), at.name_path.c_str()), 0); break;
    case Planted::dangling_symlink: ASSERT_EQ(symlink(at.dangling.c_str(), at.name_path.c_str()), 0); break;
    case Planted::directory:
      ASSERT_EQ(mkdir(at.name_path.c_str(), 0755), 0);
      write_text(at.name_path + "/inside", "kept");
      break;
    case Planted::fifo: ASSERT_EQ(mkfifo(at.name_path.c_str(), 0644), 0); break;
    case Planted::device_link: ASSERT_EQ(symlink("/dev/null", at.name_path.c_str()), 0); break;
    case Planted::directory_link: ASSERT_EQ(symlink(at.root.c_str(), at.name_path.c_str()), 0); break;
  }
}

struct Case {
  const char* what;
  Planted planted;
  bool write_fails;
  int result;  // replace_file's answer
  char left;   // at the name afterwards: 'f' the new file, '-' nothing, 'd' the directory, 'p' the FIFO,
               // 'l' the link
};

TEST(ReplaceFile, WhatLiesAtTheNameDecides)
{
  const Case cases[] = {
      {"nothing", Planted::nothing, false, 0, 'f'},
      {"an earlier file", Planted::regular, false, 0, 'f'},
      {"a symlink to a file outside", Planted::symlink_out, false, 0, 'f'},
      {"a dangling symlink", Planted::dangling_symlink, false, 0, 'f'},
      {"a directory", Planted::directory, false, EISDIR, 'd'},
      {"a FIFO", Planted::fifo, false, EEXIST, 'p'},
      {"nothing, write fails", Planted::nothing, true, ENOSPC, '-'},
      {"an earlier file, write fails", Planted::regular, true, ENOSPC, '-'},
      {"a symlink to a file outside, write fails", Planted::symlink_out, true, ENOSPC, '-'},
      {"a link to a device", Planted::device_link, false, EEXIST, 'l'},
      {"a link to a directory", Planted::directory_link, false, EEXIST, 'l'},
      // What keeps its name is told before anything is written.
      {"a directory, write fails", Planted::directory, true, EISDIR, 'd'},
      {"a FIFO, write fails", Planted::fifo, true, EEXIST, 'p'},
  };
  const mode_t mask = umask(0);
  umask(mask);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Place at;
    plant(at, c.planted);
    EXPECT_EQ(replace_file(at.dir.c_str(), "page.png", c.write_fails ? fail_full : put_text, NEW_CONTENT), c.result);

    EXPECT_EQ(read_file(at.outside), OUTSIDE_CONTENT) << "a file outside was written through a link";
    EXPECT_FALSE(std::filesystem::exists(at.dangling)) << "a link was followed";
    struct stat info {};
    const bool present = lstat(at.name_path.c_str(), &info) == 0;
    switch (c.left) {
      case 'f':
        ASSERT_TRUE(present && S_ISREG(info.st_mode));
        EXPECT_EQ(read_file(at.name_path), NEW_CONTENT);
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
        break;
      case '-': EXPECT_FALSE(present) << "an earlier file passes for the one not written"; break;
      case 'd':
        ASSERT_TRUE(present && S_ISDIR(info.st_mode));
        EXPECT_EQ(entries(at.name_path), std::vector<std::string>{"inside"});
        break;
      case 'p': EXPECT_TRUE(present && S_ISFIFO(info.st_mode)); break;
      case 'l': EXPECT_TRUE(present && S_ISLNK(info.st_mode)); break;
    }
    const std::vector<std::string> expected_entries =
        c.left == '-' ? std::vector<std::string>{} : std::vector<std::string>{"page.png"};
    EXPECT_EQ(entries(at.dir), expected_entries) << "a temporary file is left";
  }
}

// The names a temporary file would take already held, by an earlier run killed before it
// could remove its own or by a link planted to catch the write: each is passed over and left
// as it is, and the file still takes its name whole.
TEST(ReplaceFile, TemporaryNameTakenIsPassedOver)
{
  const std::string temporary = "/.page.png." + std::to_string(getpid());
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "a link at the temporary name" : "a leftover file at the temporary name");
    const Place at;
    plant(at, Planted::regular);
    if (linked)
      ASSERT_EQ(symlink(at.outside.c_str(), (at.dir + temporary).c_str()), 0);
    else
      write_text(at.dir + temporary, "a killed run's half\n");
    write_text(at.dir + temporary + ".1", "another one\n");
    EXPECT_EQ(replace_file(at.dir.c_str(), "page.png", put_text, NEW_CONTENT), 0);
    EXPECT_EQ(read_file(at.name_path), NEW_CONTENT);
    EXPECT_EQ(read_file(at.outside), OUTSIDE_CONTENT);
    EXPECT_EQ(read_file(at.dir + temporary + ".1"), "another one\n");
    if (linked)
      EXPECT_TRUE(std::filesystem::is_symlink(at.dir + temporary));
    else
      EXPECT_EQ(read_file(at.dir + temporary), "a killed run's half\n");
    EXPECT_EQ(entries(at.dir).size(), 3u) << "a temporary file is left";
  }
}

// Where the file system cannot rename with flags, a file still takes its name only whole: by a
// plain rename over what may be replaced, by a link (which never replaces) for a numbered name,
// and whatever else holds the name keeps it.
TEST(ReplaceFile, PlainRenameWhereTheFileSystemHasNoFlags)
{
  const struct {
    const char* what;
    Planted planted;
    int result;
  } cases[] = {
      {"nothing", Planted::nothing, 0},
      {"an earlier file", Planted::regular, 0},
      {"a symlink to a file outside", Planted::symlink_out, 0},
      {"a directory", Planted::directory, EISDIR},
  };
  renameat2_flags_refused = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Place at;
    plant(at, c.planted);
    EXPECT_EQ(replace_file(at.dir.c_str(), "page.png", put_text, NEW_CONTENT), c.result);
    EXPECT_EQ(read_file(at.outside), OUTSIDE_CONTENT);
    EXPECT_EQ(entries(at.dir), std::vector<std::string>{"page.png"}) << "a temporary file is left";
    if (c.result == 0) {
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(at.name_path)));
      EXPECT_EQ(read_file(at.name_path), NEW_CONTENT);
    }
  }
  const Place at;
  plant(at, Planted::nothing);
  write_text(at.dir + "/shot-1.png", "an earlier shot\n");
  char name[64] = "";
  EXPECT_EQ(add_numbered_file(at.dir.c_str(), "shot-", ".png", put_text, NEW_CONTENT, name, sizeof name), 0);
  renameat2_flags_refused = false;
  EXPECT_STREQ(name, "shot-2.png");
  EXPECT_EQ(read_file(at.dir + "/shot-1.png"), "an earlier shot\n");
  EXPECT_EQ(read_file(at.dir + "/shot-2.png"), NEW_CONTENT);
  EXPECT_EQ(entries(at.dir), (std::vector<std::string>{"shot-1.png", "shot-2.png"}));
}

TEST(ReplaceFile, NameBeyondAPathIsRefused)
{
  const std::string dir = make_temp_dir();
  const std::string long_dir = dir + "/" + std::string(5000, 'd');
  EXPECT_EQ(replace_file(long_dir.c_str(), "page.png", put_text, NEW_CONTENT), ENAMETOOLONG);
  EXPECT_TRUE(entries(dir).empty());
  remove_tree(dir);
}

// A signal raised half-way through the write: those that end the process do so only once the
// file is whole under its name; SIGPIPE and SIGXFSZ, which a write raises itself, are let go
// (the write's own error reports them), and their handling is as before afterwards.
TEST(ReplaceFile, SignalsWaitForTheWholeFile)
{
  const int ending[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};
  const int let_go[] = {SIGPIPE, SIGXFSZ};
  auto run_child = [](int s, const std::string& dir) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    signal_to_raise = s;
    const int result = replace_file(dir.c_str(), "page.png", put_text_raising, NEW_CONTENT);
    struct sigaction after {};
    sigaction(s, nullptr, &after);
    std::_Exit(result == 0 && after.sa_handler == SIG_DFL ? 0 : 1);
  };
  for (const int s : ending) {
    SCOPED_TRACE(strsignal(s));
    const std::string dir = make_temp_dir();
    EXPECT_EXIT(run_child(s, dir), testing::KilledBySignal(s), "");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"page.png"});
    EXPECT_EQ(read_file(dir + "/page.png"), std::string("half ") + NEW_CONTENT);
    remove_tree(dir);
  }
  for (const int s : let_go) {
    SCOPED_TRACE(strsignal(s));
    const std::string dir = make_temp_dir();
    EXPECT_EXIT(run_child(s, dir), testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file(dir + "/page.png"), std::string("half ") + NEW_CONTENT);
    remove_tree(dir);
  }
}

// The write window holds exactly the signals whose default action ends the process, as the
// kernel defines them, but the faults of the code itself; and the terminal's list, which the
// window takes its signals from, is that same set. A signal added to one list only, or missing
// from the kernel's, shows here.
sigset_t mask_in_write;
bool note_mask(int, const void*)
{
  sigprocmask(SIG_BLOCK, nullptr, &mask_in_write);
  return true;
}

TEST(ReplaceFile, WriteWindowHoldsEverySignalThatEndsTheProcess)
{
  // The signals whose default action is to ignore, stop or continue; SIGKILL and SIGSTOP cannot
  // be held at all.
  const int not_ending[] = {SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGKILL, SIGSTOP};
  const int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
  const auto among = [](int s, const auto& list) {
    return std::find(std::begin(list), std::end(list), s) != std::end(list);
  };
  const std::string dir = make_temp_dir();
  ASSERT_EQ(replace_file(dir.c_str(), "page.png", note_mask, nullptr), 0);
  sigset_t terminal_list;
  sigemptyset(&terminal_list);
  add_fatal_signals(&terminal_list);
  std::vector<int> numbers;
  for (int s = 1; s < 32; ++s)  // 32 and 33 are the C library's own
    numbers.push_back(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
    numbers.push_back(s);
  for (const int s : numbers) {
    SCOPED_TRACE(strsignal(s));
    const bool ends = !among(s, not_ending);
    EXPECT_EQ(sigismember(&terminal_list, s) == 1, ends);
    EXPECT_EQ(sigismember(&mask_in_write, s) == 1, ends && !among(s, faults));
  }
  remove_tree(dir);
}

}  // namespace
