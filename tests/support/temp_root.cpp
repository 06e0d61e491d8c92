#include "temp_root.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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
// tests, start_process before its exec) end while the test still uses the folder.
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

std::vector<std::string> entries(const std::string& dir)
{
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void write_text(const std::string& path, const std::string& text)
{
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}
