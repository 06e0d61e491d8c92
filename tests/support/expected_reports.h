// The two printed reports of a normal run, as literal text worked out from the report formats
// and the fitted numbers (c0, c1, norm, condition, deviation, G and F at 21 grid points), so a
// wrong digit anywhere fails every test that compares a run's output with them.
#pragma once

#include <string>

// The least-squares report as a UTF-8 console shows it: 17 lines up to the key wait.
inline const std::string expected_fit_report =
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
inline const std::string expected_table_report =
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
