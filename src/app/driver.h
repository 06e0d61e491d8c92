// The run from start to end: least-squares report, tabulation report, two plot pages.
#pragma once

// The program's main sequence; it never returns (the run ends in terminate).
[[noreturn]] void lsqlab_main();

// The steps of the run, in their order.
// x range and nodes 0, 1, ..., 10 by repeated addition, then the interpolant's slopes.
void prepare_nodes();
// The least-squares fit with its report; a failed decomposition ends the run with code 7.
void fit_or_end();
// G and F at the 161 grid points into g and f (161 doubles each); prints nothing.
void tabulate(double* g, double* f);
// The table rows of the tabulation report: every 8th grid point of g and f.
void print_table(const double* g, const double* f);
