// The whole run through the executable, and the driver's steps in-process.
#include "app/driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/variant.h"
#include "platform/cp866.h"
#include "run_program.h"

namespace {

// The least-squares report as a UTF-8 console shows it: 17 lines up to the key wait.
const std::string fit_report =
    "\n"
    "       Вариант 27.  Аппроксимация по методу МНК  ( m = 11, n = 2 )\n"
    "\n"
    "A:     1.0000     1.0039              1.0000     1.4395\n"
    "       1.0000     1.1998              1.0000     1.4546\n"
    "       1.0000     1.2977              1.0000     1.4667\n"
    "       1.0000     1.3554              1.0000     1.4765\n"
    "       1.0000     1.3932              1.0000     1.4846\n"
    "       1.0000     1.4198         \n"
    "\n"
    "ier(SVD) = 0.\n"
    "norm(A) =     5.6190,   dCond(A) =     0.0488998,   rank(A) = 2.\n"
    "\n"
    "C:    -0.1162     0.2797\n"
    "\n"
    "Статистическое среднеквадратичное отклонение:     0.0031\n"
    "\n";

// The tabulation report: G from the samples, F from c0 = -0.116249, c1 = 0.279738.
const std::string table_report =
    "                        Результаты аппроксимации.  Вариант 27\n"
    "\n"
    "                                x      G(x)      F(x)\n"
    "                               0.0    0.1600    0.1646\n"
    "                               0.5    0.1920    0.1973\n"
    "                               1.0    0.2240    0.2194\n"
    "                               1.5    0.2370    0.2351\n"
    "                               2.0    0.2500    0.2468\n"
    "                               2.5    0.2580    0.2558\n"
    "                               3.0    0.2660    0.2629\n"
    "                               3.5    0.2695    0.2687\n"
    "                               4.0    0.2730    0.2735\n"
    "                               4.5    0.2775    0.2775\n"
    "                               5.0    0.2820    0.2809\n"
    "                               5.5    0.2840    0.2839\n"
    "                               6.0    0.2860    0.2864\n"
    "                               6.5    0.2870    0.2887\n"
    "                               7.0    0.2880    0.2907\n"
    "                               7.5    0.2900    0.2924\n"
    "                               8.0    0.2920    0.2940\n"
    "                               8.5    0.2940    0.2955\n"
    "                               9.0    0.2960    0.2968\n"
    "                               9.5    0.2970    0.2980\n"
    "                              10.0    0.2980    0.2990\n";

const std::string heading = fit_report.substr(0, fit_report.find("A:"));

struct TempDir {
  std::string path = make_temp_dir();
  ~TempDir() { remove_tree(path); }
};

RunOptions png_run(const TempDir& dir, const std::string& input_path = "/dev/null")
{
  RunOptions options;
  options.env = {{"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", dir.path}};
  options.unset_env = {"LSQLAB_HEAP_LIMIT", "LSQLAB_HEAP_FAIL_AT", "LSQLAB_ADAPTER"};
  options.work_dir = dir.path;
  options.stdin_path = input_path;
  return options;
}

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
  EXPECT_EQ(run.out, fit_report + table_report);
}

TEST(Run, CtrlCAtTheTableWaitEndsWithCodeFive)
{
  const TempDir dir;
  const RunResult run = run_lsqlab(png_run(dir, write_input(dir, "x\x03")));
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_EQ(run.out, fit_report + table_report);
}

TEST(Run, ShortageAtTheFirstRequestWritesTheReport)
{
  // 800 bytes hold the two 364-byte scratch blocks; the 176-byte matrix then fails.
  const TempDir dir;
  RunOptions options = png_run(dir);
  options.unset_env.clear();
  options.env.push_back({"LSQLAB_HEAP_LIMIT", "800"});
  const std::string report =
      cp866("     Была сделана попытка заказать блок памяти размером в 176 байтов;\r\n"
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
  for (int i = 0; i < node_count; ++i)
    EXPECT_EQ(variant_state.nodes[i], i);
  EXPECT_NEAR(variant_state.slopes[0], 0.064, 1e-15);
  EXPECT_NEAR(variant_state.slopes[10], 0.002, 1e-15);
}

TEST(Driver, FailedFitEndsWithCodeSevenAfterTheStatusLine)
{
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
  variant_state.coefficients[0] = 0.0;
  variant_state.coefficients[1] = 1.0;
  EXPECT_NEAR(fit_model(0.0), 1.0039, 5e-5);
  EXPECT_NEAR(fit_model(10.0), 1.4846, 5e-5);
  variant_state.coefficients[0] = -0.1162487710718718;
  variant_state.coefficients[1] = 0.2797376618113242;
  EXPECT_NEAR(fit_model(0.0), 0.1646, 5e-5);
  EXPECT_NEAR(fit_model(5.0), 0.2809, 5e-5);
  EXPECT_NEAR(fit_model(10.0), 0.2990, 5e-5);
  variant_state.coefficients[0] = 0.0;
  variant_state.coefficients[1] = 0.0;
}

}  // namespace
