// The command line: --help, -h and --version answer and end; any other argument is refused
// with exit code 2. Each runs in an empty folder with png mode set, so a run that started
// by mistake would leave its pictures there. The README keeps --help's tables word for word.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "process.h"

namespace {

struct Answer {
  RunResult run;
  std::vector<std::string> files_left;  // what the program left in its working folder
};

Answer run_in_empty_dir(const std::vector<std::string>& args)
{
  const std::string dir = make_temp_dir();
  RunOptions options;
  options.args = args;
  options.work_dir = dir;
  options.env = {{"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", "."}};
  Answer answer{run_lsqlab(options), {}};
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    answer.files_left.push_back(entry.path().filename().string());
  remove_tree(dir);
  return answer;
}

const std::string& help_text()
{
  static const std::string text = run_in_empty_dir({"--help"}).run.out;
  return text;
}

// The lines of text from the one starting with heading up to the next empty line.
std::string block_from(const std::string& text, const std::string& heading)
{
  const size_t start = text.find(heading);
  if (start == std::string::npos)
    return "";
  const size_t end = text.find("\n\n", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
}

TEST(CommandLine, HelpPrintsTheUsageAndRunsNothing)
{
  for (const char* flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    const Answer a = run_in_empty_dir({flag});
    EXPECT_EQ(a.run.exit_code, 0);
    EXPECT_EQ(a.run.err, "");
    EXPECT_TRUE(a.files_left.empty());
    EXPECT_EQ(a.run.out.rfind("Usage: lsqlab [--help | --version]\n", 0), 0u) << a.run.out;
    for (const char* variable :
         {"LSQLAB_ADAPTER", "LSQLAB_SCREEN", "LSQLAB_PNG_DIR", "LSQLAB_HEAP_LIMIT", "LSQLAB_HEAP_FAIL_AT"})
      EXPECT_NE(a.run.out.find(std::string("\n  ") + variable + " "), std::string::npos) << variable;
    for (const char* code : {"0", "1", "2", "3", "5", "7"})
      EXPECT_NE(a.run.out.find(std::string("\n  ") + code + "  "), std::string::npos) << code;
  }
}

TEST(CommandLine, HelpAnswersBeforeTheSettingsAreChecked)
{
  const std::string dir = make_temp_dir();
  RunOptions options;
  options.args = {"--help"};
  options.work_dir = dir;
  options.env = {{"LSQLAB_ADAPTER", "cga"}};
  const RunResult run = run_lsqlab(options);
  remove_tree(dir);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, help_text());
}

TEST(CommandLine, VersionIsTheProjectVersionAndCommit)
{
  const Answer a = run_in_empty_dir({"--version"});
  EXPECT_EQ(a.run.exit_code, 0);
  EXPECT_EQ(a.run.err, "");
  EXPECT_TRUE(a.files_left.empty());
  const std::regex line(std::string("lsqlab ") + LSQLAB_PROJECT_VERSION + "( \\([0-9a-f]{4,}\\))?\n");
  EXPECT_TRUE(std::regex_match(a.run.out, line)) << a.run.out;
}

TEST(CommandLine, OtherArgumentsAreRefusedWithOneLine)
{
  struct Case {
    std::vector<std::string> args;
    std::string named;  // the argument the message names
  };
  const Case cases[] = {
      {{"--foo"}, "\"--foo\""},
      {{"help"}, "\"help\""},
      {{""}, "\"\""},
      {{"--version", "--help"}, "\"--help\""},
      {{"-h", "extra"}, "\"extra\""},
      {{"x", "--help"}, "\"x\""},
      {{"a\nb\x1b[2J"}, "\"a\\nb\\x1b[2J\""},  // shown escaped, never sent raw to the terminal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const Answer a = run_in_empty_dir(c.args);
    EXPECT_EQ(a.run.exit_code, 2);
    EXPECT_EQ(a.run.out, "");
    EXPECT_TRUE(a.files_left.empty());
    EXPECT_EQ(a.run.err.rfind("lsqlab: ", 0), 0u) << a.run.err;
    EXPECT_NE(a.run.err.find(c.named), std::string::npos) << a.run.err;
    EXPECT_NE(a.run.err.find("lsqlab --help"), std::string::npos) << a.run.err;
    EXPECT_EQ(a.run.err.find('\n'), a.run.err.size() - 1) << a.run.err;
  }
}

TEST(CommandLine, AnswerThatCannotBeWrittenIsAnOutputFailure)
{
  RunOptions options;
  options.args = {"-c", "exec \"$0\" --help > /dev/full", LSQLAB_EXE};
  const RunResult run = run_program("/bin/sh", options);
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_NE(run.err.find("standard output"), std::string::npos) << run.err;
}

TEST(CommandLine, ReadmeKeepsTheTablesOfHelp)
{
  const std::string readme = read_file(std::string(LSQLAB_SOURCE_DIR) + "/README.md");
  for (const char* heading : {"Settings (environment variables):\n", "Exit codes:\n"}) {
    const std::string block = block_from(help_text(), heading);
    ASSERT_FALSE(block.empty()) << heading;
    EXPECT_NE(readme.find(block), std::string::npos) << "README.md lacks, word for word:\n" << block;
  }
}

}  // namespace
