// Diagnostics, solution and report pieces of the least-squares fit.
#include "numeric/least_squares.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/variant.h"
#include "feed_stdin.h"

namespace {

TEST(SvDiagnostics, CutOffIsStrict)
{
  // Rank counts the values above the cut-off, so one equal to it is left out. rcond is smallest /
  // largest, 0.25 / 4 = 0.0625 in the third case, and the values need no order. All zeros must
  // give 0, not 0 / 0.
  const struct {
    std::vector<double> w;
    double norm, smallest, rcond;
    int16_t rank;
  } cases[] = {
      {{2.0, 1e-12}, 2.0, 1e-12, 5e-13, 1},
      {{0.0, 0.0, 0.0}, 0.0, 0.0, 0.0, 0},
      {{0.5, 4.0, 1.0, 0.25}, 4.0, 0.25, 0.0625, 4},
      {{1e-12, 3.0}, 3.0, 1e-12, 1e-12 / 3.0, 1},
      {{7.0}, 7.0, 7.0, 1.0, 1},
  };
  for (const auto& c : cases) {
    // No valid result is negative, so an output that is never written fails its comparison.
    double norm = -1, smallest = -1, rcond = -1;
    int16_t rank = -1;
    sv_diagnostics(c.w.data(), static_cast<int16_t>(c.w.size()), 1e-12, &norm, &smallest, &rcond, &rank);
    EXPECT_EQ(norm, c.norm);
    EXPECT_EQ(smallest, c.smallest);
    EXPECT_EQ(rcond, c.rcond);
    EXPECT_EQ(rank, c.rank);
  }
}

TEST(SvSolve, ValuesAtOrBelowTheCutOffContributeNothing)
{
  // A = U diag(w) V^T with U = columns of a 3 x 2 orthonormal matrix, V a rotation.
  const double u[] = {0.6, 0.0, 0.0, 1.0, 0.8, 0.0};
  // V swaps the components, so w[0] decides x[1] and w[1] decides x[0]. Both entries of U^T b are
  // 5: 0.6 * 3 + 0.8 * 4, and 1 * 5.
  const double v[] = {0.0, 1.0, 1.0, 0.0};
  const double b[] = {3.0, 5.0, 4.0};
  // Filled with a value that no case expects, so each solution element has to be written.
  double x[2] = {99.0, 99.0};

  const double both[] = {2.0, 4.0};
  sv_solve(u, both, v, b, 3, 2, 1e-12, x);
  EXPECT_DOUBLE_EQ(x[0], 1.25);  // (U^T b)_1 / 4 = 5 / 4
  EXPECT_DOUBLE_EQ(x[1], 2.5);   // (U^T b)_0 / 2 = 5 / 2

  // Dividing by the small value would make x[0] 5e12; dropping it gives 0 and leaves x[1] as
  // before.
  const double one_at_cut_off[] = {2.0, 1e-12};
  sv_solve(u, one_at_cut_off, v, b, 3, 2, 1e-12, x);
  EXPECT_EQ(x[0], 0.0);
  EXPECT_DOUBLE_EQ(x[1], 2.5);

  const double none[] = {0.0, 0.0};
  sv_solve(u, none, v, b, 3, 2, 1e-12, x);
  EXPECT_EQ(x[0], 0.0);
  EXPECT_EQ(x[1], 0.0);
}

TEST(ResidualStdDev, DividesByMMinusNMinusOne)
{
  // Residuals y_i - c0 with c0 = 0.25 against a column of ones and an unused column.
  double a[node_count * 2];
  for (int i = 0; i < node_count; ++i) {
    // Rows are stored one after another, two values each. The second column is large but has
    // coefficient 0, so mixing up the columns would spoil the sum visibly.
    a[2 * i] = 1.0;
    a[2 * i + 1] = 100.0;
  }
  // The function reads the coefficients from this shared state, not from an argument. With 11
  // samples and 2 columns the divisor is 11 - 2 - 1 = 8.
  variant_state.coefficients[0] = 0.25;
  variant_state.coefficients[1] = 0.0;
  // Σ (y_i - 0.25)^2 over the samples = 0.019509, worked out by hand.
  EXPECT_NEAR(residual_std_dev(node_count, 2, a), std::sqrt(0.019509 / 8), 1e-12);
  // Put back, because the state outlives this test.
  variant_state.coefficients[0] = 0.0;
}

std::string printed_coefficients(const double* c, int16_t n)
{
  testing::internal::CaptureStdout();
  print_coefficients(c, n);
  // Text still in the stdio buffer would be missing from the capture.
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(PrintCoefficients, SixToALine)
{
  // Starting at c + 2 skips the two fractional values. Each number takes 11 places, and a
  // continued line begins with two blanks in place of "C:". Exactly six values must not open an
  // empty second line.
  const double c[13] = {-0.11624, 0.27974, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -11.5};
  const std::string six = "     1.0000     2.0000     3.0000     4.0000     5.0000     6.0000";
  EXPECT_EQ(printed_coefficients(c, 2), "\nC:    -0.1162     0.2797\n");
  EXPECT_EQ(printed_coefficients(c + 2, 6), "\nC:" + six + "\n");
  EXPECT_EQ(printed_coefficients(c + 2, 7), "\nC:" + six + "\n       7.0000\n");
  EXPECT_EQ(printed_coefficients(c + 2, 11),
            "\nC:" + six + "\n       7.0000     8.0000     9.0000    10.0000   -11.5000\n");
}

// Comparing text at the report's precision keeps differences in the last bits of the decomposition
// from failing the test.
std::string formatted(const char* format, double value)
{
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

TEST(ComputeFit, GivesTheReportsFiguresWithoutPrinting)
{
  // compute_fit builds its matrix from these nodes, so they must be set before the call.
  for (int i = 0; i < node_count; ++i)
    variant_state.nodes[i] = i;
  testing::internal::CaptureStdout();
  LeastSquaresFit fit;
  compute_fit(node_count, coefficient_count, fit);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // The figures of the built-in variant as its report shows them.
  EXPECT_EQ(fit.status, 0);
  EXPECT_EQ(formatted("%.4f", fit.a[1]), "1.0039");
  EXPECT_EQ(formatted("%.4f", fit.a[2 * 10 + 1]), "1.4846");
  EXPECT_EQ(fit.a[2 * 10], 1.0);
  EXPECT_EQ(formatted("%.4f", fit.norm), "5.6190");
  EXPECT_EQ(formatted("%.7f", fit.rcond), "0.0488998");
  EXPECT_EQ(fit.rank, 2);
  EXPECT_EQ(formatted("%.4f", variant_state.coefficients[0]), "-0.1162");
  EXPECT_EQ(formatted("%.4f", variant_state.coefficients[1]), "0.2797");
  EXPECT_EQ(formatted("%.4f", fit.deviation), "0.0031");
  // Comes after the last look at fit.a, which is null from here on.
  release_fit(fit);
  EXPECT_EQ(fit.a, nullptr);
  variant_state.coefficients[0] = variant_state.coefficients[1] = 0.0;
}

TEST(FitLeastSquares, FailedDecompositionEndsAtTheStatusLineWithoutAKeyWait)
{
  // The statement runs in a child process, so the NaN node and the redirected streams do not reach
  // other tests. Only standard error is matched, hence the dup2. The NaN makes the decomposition
  // fail; exit code 42 stands for the expected result 1, and the closing $ allows no output after
  // the status line.
  EXPECT_EXIT(
      {
        for (int i = 0; i < node_count; ++i)
          variant_state.nodes[i] = i;
        variant_state.nodes[4] = std::nan("");
        feed_stdin("\x03");  // a key wait would end the child with code 5
        dup2(2, 1);
        const int16_t result = fit_least_squares(node_count, coefficient_count);
        std::fflush(stdout);
        std::exit(result == 1 ? 42 : 43);
      },
      testing::ExitedWithCode(42), "\nier\\(SVD\\) = [12]\\.\n$");
}

TEST(FitLeastSquares, CallsBeyondTheBuiltInDataStopAtOnce)
{
  // In turn: more rows than samples, more columns than coefficients, a divisor of 3 - 2 - 1 = 0,
  // and no columns at all.
  const struct {
    int16_t m, n;
  } calls[] = {{12, 2}, {11, 3}, {3, 2}, {2, 0}};
  for (const auto& call : calls) {
    SCOPED_TRACE(testing::Message() << "m = " << call.m << ", n = " << call.n);
    // The empty pattern accepts any message, so only the abnormal end counts.
    EXPECT_DEATH(
        {
          feed_stdin("");
          dup2(2, 1);
          fit_least_squares(call.m, call.n);
        },
        "");
  }
  // Large enough for both calls (12 rows of 2, 11 rows of 3), so the end must come from a check on
  // the sizes and not from reading past this array.
  double a[(node_count + 1) * 3] = {};
  EXPECT_DEATH(residual_std_dev(node_count + 1, 2, a), "");
  EXPECT_DEATH(residual_std_dev(node_count, 3, a), "");
}

}  // namespace
