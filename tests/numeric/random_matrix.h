// Reproducible random test matrices, stored by rows, entries uniform in [-1, 1].
#pragma once

#include <random>
#include <vector>

inline std::vector<double> random_matrix(int m, int n, unsigned seed)
{
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> a(static_cast<std::size_t>(m * n));
  for (double& x : a)
    x = uniform(generator);
  return a;
}
