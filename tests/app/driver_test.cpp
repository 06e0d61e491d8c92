// The whole run through the executable, and the driver's steps in-process.
#include "app/driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/variant.h"
#include "expected_reports.h"
#include "platform/hardware/cp866.h"
#include "process.h"

namespace {

// What is printed before the coefficients, up to the first "A:". The shortage test expects a run
// to get exactly this far.
const std::string heading = expected_fit_report.substr(0, expected_fit_report.find("A:"));

// Owns a scratch directory and removes it when the test's scope ends, even after a failed
// assertion. Pass it by reference, since a copy would remove the directory a second time.
struct TempDir {
  std::string path = make_temp_dir();
  ~TempDir() { remove_tree(path); }
};

// The heap and adapter variables are unset so that settings in the tester's own shell cannot
// change the result. With the default /dev/null, a key wait meets end of input.
RunOptions png_run(const TempDir& dir, const std::string& input_path = "/dev/null")
{
  RunOptions options;
  options.env = {{"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", dir.path}};
  options.unset_env = {"LSQLAB_HEAP_LIMIT", "LSQLAB_HEAP_FAIL_AT", "LSQLAB_ADAPTER"};
  options.work_dir = dir.path;
  options.stdin_path = input_path;
  return options;
}

// Binary mode keeps control bytes such as 0x03 as they are. The file lies inside dir and goes away
// with it.
std::string write_input(const TempDir& dir, const std::string& bytes)
{
  const std::string path = dir.path + "/keys";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return path;
}

TEST(Run, BothReportsInFullAndExitZero)
{
  const TempDir dir;
  const RunResult run = run_lsqlab(png_run(dir));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, expected_fit_report + expected_table_report);
}

TEST(Run, CtrlCAtTheTableWaitEndsWithCodeFive)
{
  const TempDir dir;
  // The x answers the first wait and 0x03 arrives at the second, so both reports are already out
  // in full.
  const RunResult run = run_lsqlab(png_run(dir, write_input(dir, "x\x03")));
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_EQ(run.out, expected_fit_report + expected_table_report);
}

TEST(Run, ShortageAtTheFirstRequestWritesTheReport)
{
  // 800 bytes hold the two 364-byte scratch blocks; the 176-byte matrix then fails.
  const TempDir dir;
  RunOptions options = png_run(dir);
  // The list names LSQLAB_HEAP_LIMIT, which this run has to pass on.
  options.unset_env.clear();
  options.env.push_back({"LSQLAB_HEAP_LIMIT", "800"});
  // The free block is 800 - 2 * 364 = 72 bytes, less than the 176 asked for. The file is in CP866,
  // while the banner on standard output is compared as UTF-8.
  const std::string report = cp866(
                                 "     Была сделана попытка заказать блок памяти размером в 176 байтов;\r\n"
                                 "максимальный же свободный блок имел размер в 72 байта.\r\n"
                                 "     Извините, но работу программы пришлось прервать.\r\n\r\n")
                                 .bytes;
  const std::string banner = "\nНЕХВАТКА ОПЕРАТИВНОЙ ПАМЯТИ...  См. файл SORRY.INF\n";
  for (int run_number = 1; run_number <= 2; ++run_number) {  // the second replaces the first
    SCOPED_TRACE(run_number);
    const RunResult run = run_lsqlab(options);
    EXPECT_EQ(run.exit_code, 5);
    EXPECT_EQ(run.out, heading + banner);
    EXPECT_EQ(read_file(dir.path + "/sorry.inf"), report);
  }

  options.work_dir = "/proc";  // no file can be created there
  const RunResult run = run_lsqlab(options);
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_EQ(run.out, heading + banner);
}

TEST(Driver, NodesByRepeatedAdditionAndTheirSlopes)
{
  prepare_nodes();
  EXPECT_EQ(variant_state.x_min, 0.0);
  EXPECT_EQ(variant_state.x_max, 10.0);
  // Exact comparison holds because whole-number sums this small have no rounding in a double.
  for (int i = 0; i < node_count; ++i)
    EXPECT_EQ(variant_state.nodes[i], i);
  EXPECT_NEAR(variant_state.slopes[0], 0.064, 1e-15);
  EXPECT_NEAR(variant_state.slopes[10], 0.002, 1e-15);
}

TEST(Driver, FailedFitEndsWithCodeSevenAfterTheStatusLine)
{
  // The statement runs in a child process, so the NaN node never reaches other tests. EXPECT_EXIT
  // matches standard error only, hence the dup2. Exit code 0 would mean that fit_or_end returned.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        prepare_nodes();
        variant_state.nodes[6] = std::nan("");
        fit_or_end();
        std::exit(0);
      },
      testing::ExitedWithCode(7), "\nier\\(SVD\\) = [12]\\.\n$");
}

TEST(FitModel, BasisFunctionsAndTheFittedModel)
{
  variant_state.coefficients[0] = 0.0;
  variant_state.coefficients[1] = 0.0;
  EXPECT_EQ(fit_model(3.0), 0.0);
  variant_state.coefficients[0] = 1.0;
  EXPECT_EQ(fit_model(-2.5), 1.0);
  EXPECT_EQ(fit_model(10.0), 1.0);
  // The second basis function alone is atan(x + pi/2): atan(1.5708) = 1.0039 at 0 and
  // atan(11.5708) = 1.4846 at 10.
  variant_state.coefficients[0] = 0.0;
  variant_state.coefficients[1] = 1.0;
  EXPECT_NEAR(fit_model(0.0), 1.0039, 5e-5);
  EXPECT_NEAR(fit_model(10.0), 1.4846, 5e-5);
  // Both terms together, at x = 0: -0.11625 + 0.27974 * 1.0039 = 0.1646.
  variant_state.coefficients[0] = -0.1162487710718718;
  variant_state.coefficients[1] = 0.2797376618113242;
  EXPECT_NEAR(fit_model(0.0), 0.1646, 5e-5);
  EXPECT_NEAR(fit_model(5.0), 0.2809, 5e-5);
  EXPECT_NEAR(fit_model(10.0), 0.2990, 5e-5);
  // variant_state is shared by the tests of this process, so the coefficients go back to zero.
  variant_state.coefficients[0] = 0.0;
  variant_state.coefficients[1] = 0.0;
}

}  // namespace
