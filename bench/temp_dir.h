// The one temporary folder of a benchmark program: made at first use under $TMPDIR (or
// /tmp) and removed with all it holds when the program ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline const char* bench_temp_dir()
{
  struct Folder {
    std::string path = (std::filesystem::temp_directory_path() / "lsqlab-bench-XXXXXX").string();
    Folder()
    {
      if (!mkdtemp(path.data()))
        std::abort();
    }
    ~Folder()
    {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path.c_str();
}
