// The command line: --help, -h and --version (abbreviated too) answer and end; any other
// argument is refused with exit code 2. Each runs in an empty folder with png mode set, so a
// run that started by mistake would leave its pictures there. The README keeps --help's
// tables word for word.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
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

// The GNU layout: name, version and commit, then copyright, licence and warranty lines; the
// copyright line names the year and holders of LICENSE, whose licence it names.
TEST(CommandLine, VersionIsTheProjectVersionCopyrightAndLicence)
{
  const Answer a = run_in_empty_dir({"--version"});
  EXPECT_EQ(a.run.exit_code, 0);
  EXPECT_EQ(a.run.err, "");
  EXPECT_TRUE(a.files_left.empty());
  const std::regex layout(std::string("lsqlab ") + LSQLAB_PROJECT_VERSION +
                          "( \\([0-9a-f]{4,}\\))?\n"
                          "Copyright \\(C\\) ([0-9]{4}) ([^\n]+)\n"
                          "License MIT <https://opensource.org/licenses/MIT>\\.\n"
                          "There is NO WARRANTY, to the extent permitted by law\\.\n");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(a.run.out, parts, layout)) << a.run.out;
  const std::string licence = read_file(std::string(LSQLAB_SOURCE_DIR) + "/LICENSE");
  EXPECT_EQ(licence.rfind("MIT License\n", 0), 0u);
  EXPECT_NE(licence.find("\nCopyright (c) " + parts[2].str() + " " + parts[3].str() + "\n"), std::string::npos)
      << "LICENSE lacks the copyright line of --version";
}

// getopt_long's forms: abbreviations, "--" ending the options, the first of two answers
// given; every refusal is one line naming the argument escaped, and nothing runs.
TEST(CommandLine, FormsAnsweredAndRefused)
{
  const std::string version = run_in_empty_dir({"--version"}).run.out;
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;  // the answer, for exit code 0
    std::string err;  // the refusal's words before "; try", for exit code 2
  };
  const Case cases[] = {
      {{"--he"}, 0, help_text(), ""},
      {{"--vers"}, 0, version, ""},
      {{"--v"}, 0, version, ""},
      {{"-hh"}, 0, help_text(), ""},
      {{"--version", "--help"}, 0, version, ""},
      {{"-h", "--version"}, 0, help_text(), ""},
      {{"--version", "--"}, 0, version, ""},
      {{"--foo"}, 2, "", "unrecognized option \"--foo\""},
      {{"--helpx"}, 2, "", "unrecognized option \"--helpx\""},
      {{"--=x"}, 2, "", "ambiguous option \"--=x\""},
      {{"--help=x"}, 2, "", "no value allowed in option \"--help=x\""},
      {{"--vers="}, 2, "", "no value allowed in option \"--vers=\""},
      {{"-x"}, 2, "", "invalid option \"-x\""},
      {{"-hx"}, 2, "", "invalid option \"-x\""},
      {{"--version", "--foo"}, 2, "", "unrecognized option \"--foo\""},
      {{"help"}, 2, "", "unexpected argument \"help\""},
      {{""}, 2, "", "unexpected argument \"\""},
      {{"-"}, 2, "", "unexpected argument \"-\""},
      {{"--", "--help"}, 2, "", "unexpected argument \"--help\""},
      {{"-h", "extra"}, 2, "", "unexpected argument \"extra\""},
      {{"x", "--help"}, 2, "", "unexpected argument \"x\""},
      // shown escaped, never sent raw to the terminal
      {{"a\nb\x1b[2J"}, 2, "", "unexpected argument \"a\\nb\\x1b[2J\""},
      {{"--a\x1b]0;x\a"}, 2, "", "unrecognized option \"--a\\x1b]0;x\\x07\""},
      {{"-\x1b"}, 2, "", "invalid option \"-\\x1b\""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args)
      shown += "[" + arg + "]";
    SCOPED_TRACE(shown);
    const Answer a = run_in_empty_dir(c.args);
    EXPECT_EQ(a.run.exit_code, c.exit_code);
    EXPECT_EQ(a.run.out, c.out);
    EXPECT_EQ(a.run.err, c.exit_code == 0 ? "" : "lsqlab: " + c.err + "; try \"lsqlab --help\"\n");
    EXPECT_TRUE(a.files_left.empty());
  }
}

// "--" alone ends the options and leaves none: the run goes on as without arguments.
TEST(CommandLine, EndOfOptionsAloneRunsTheProgram)
{
  Answer a = run_in_empty_dir({"--"});
  EXPECT_EQ(a.run.exit_code, 0) << a.run.err;
  std::sort(a.files_left.begin(), a.files_left.end());
  EXPECT_EQ(a.files_left, (std::vector<std::string>{"lsqlab-page1.png", "lsqlab-page2.png"}));
}

TEST(CommandLine, AnswerThatCannotBeWrittenIsAnOutputFailure)
{
  for (const char* flag : {"--help", "--version"}) {
    SCOPED_TRACE(flag);
    RunOptions options;
    options.args = {flag};
    options.stdout_kind = StdoutKind::file;
    options.stdout_path = "/dev/full";
    const RunResult run = run_lsqlab(options);
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.err, "lsqlab: cannot write standard output: No space left on device\n");
  }
}

// Every line of --help, and of the README's copies of its tables, fits an 80-column terminal
// with the cursor after it: at most 79 characters.
TEST(CommandLine, HelpFitsSeventyNineColumns)
{
  const std::string readme = read_file(std::string(LSQLAB_SOURCE_DIR) + "/README.md");
  const std::pair<const char*, std::string> texts[] = {
      {"--help", help_text()},
      {"README settings", block_from(readme, "Settings (environment variables):\n")},
      {"README exit codes", block_from(readme, "Exit codes:\n")},
  };
  for (const auto& [name, text] : texts) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(text.empty());
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = std::min(text.find('\n', start), text.size());
      const std::string line = text.substr(start, end - start);
      size_t columns = 0;  // characters of UTF-8: every byte but the continuation bytes
      for (const unsigned char byte : line)
        columns += (byte & 0xC0) != 0x80;
      EXPECT_LE(columns, 79u) << line;
      start = end + 1;
    }
  }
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
