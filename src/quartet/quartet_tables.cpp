#include "quartet/quartet_tables.h"

namespace quartet {

QuartetRanks quartet_ranks(int n_tip) {
  const int n = n_tip;
  QuartetRanks r;
  r.n_tip = n;
  r.ab.assign(static_cast<std::size_t>(n) * n, 0);
  r.bc.assign(static_cast<std::size_t>(n) * n, 0);
  for (int a = 0; a + 3 < n; ++a)
    for (int b = a + 1; b + 2 < n; ++b)
      r.ab[a * n + b] = (binomial.quads[n - 3] - binomial.quads[n - 3 - a]) +
                        (binomial.triples[n - a - 3] - binomial.triples[n - b - 2]);
  for (int b = 1; b + 2 < n; ++b)
    for (int c = b + 1; c + 1 < n; ++c)
      r.bc[b * n + c] =
          (binomial.pairs[n - b - 2] - binomial.pairs[n - c - 1]) - c - 1;
  return r;
}

}  // namespace quartet
