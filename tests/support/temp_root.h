// Temporary folders of the tests: every one is made inside a single root folder of the test
// process, and that root is removed with all it holds when the process ends, so a test run
// leaves nothing behind in the system's temporary directory.
#pragma once

#include <string>
#include <vector>

// The process's root folder under $TMPDIR (or /tmp), made at the first call.
const std::string& test_temp_root();

// A fresh empty folder inside the root; the caller may remove it early with remove_tree.
std::string make_temp_dir();
void remove_tree(const std::string& dir);

// The names in dir, sorted.
std::vector<std::string> entries(const std::string& dir);

// Writes text as the whole of the file at path (a test failure when it cannot).
void write_text(const std::string& path, const std::string& text);
