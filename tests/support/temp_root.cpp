#include "temp_root.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

std::string make_unique_dir(const std::string& pattern)
{
  std::string path = pattern;
  if (!mkdtemp(path.data()))
    throw std::runtime_error("mkdtemp failed for " + pattern);
  return path;
}

// Removed at exit only by the process that made it: children forked by a test (death
// tests, run_program before its exec) end while the test still uses the folder.
struct TempRoot {
  std::string path;
  pid_t owner;
  TempRoot()
      : path(make_unique_dir((std::filesystem::temp_directory_path() / "lsqlab-tests-XXXXXX").string())),
        owner(getpid())
  {
  }
  ~TempRoot()
  {
    if (getpid() == owner)
      remove_tree(path);
  }
};

}  // namespace

const std::string& test_temp_root()
{
  static const TempRoot root;
  return root.path;
}

std::string make_temp_dir() { return make_unique_dir(test_temp_root() + "/dir-XXXXXX"); }

void remove_tree(const std::string& dir)
{
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}
