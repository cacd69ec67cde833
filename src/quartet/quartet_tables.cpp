#include "quartet/quartet_tables.h"

namespace quartet {

// With c = b + 1 and d = b + 2 the (b, c) part and d - c - 1 vanish, which
// leaves the (a, b) part; with a = 0 the rest is the (b, c) part.
QuartetRanks quartet_ranks(int n_tip) {
  const int n = n_tip;
  QuartetRanks r;
  r.n_tip = n;
  r.ab.assign(static_cast<std::size_t>(n) * n, 0);
  r.bc.assign(static_cast<std::size_t>(n) * n, 0);
  for (int a = 0; a + 3 < n; ++a)
    for (int b = a + 1; b + 2 < n; ++b)
      r.ab[a * n + b] = quartet_index(a, b, b + 1, b + 2, n);
  for (int b = 1; b + 2 < n; ++b)
    for (int c = b + 1; c + 1 < n; ++c)
      r.bc[b * n + c] = quartet_index(0, b, c, c + 1, n) - r.ab[b] - (c + 1);
  return r;
}

}  // namespace quartet
