// Quartet numbering: the binomial tables and the lexicographic rank of a
// quartet a < b < c < d among all 4-subsets of the tips 0 .. n_tip - 1.
#ifndef PALVETRA_QUARTET_QUARTET_TABLES_H
#define PALVETRA_QUARTET_QUARTET_TABLES_H

#include <array>
#include <cstdint>
#include <vector>

namespace quartet {

// The quartet consensus accepts at most this many tips.
constexpr int kMaxTips = 100;

// Entry m of each table, m = 0 .. 100:
//   pairs[m] = C(m + 1, 2), triples[m] = C(m + 2, 3), quads[m] = C(m + 3, 4).
struct BinomialTables {
  std::array<std::int32_t, kMaxTips + 1> pairs{};
  std::array<std::int32_t, kMaxTips + 1> triples{};
  std::array<std::int32_t, kMaxTips + 1> quads{};
};

constexpr BinomialTables fillBinomialTables() {
  BinomialTables t;
  for (std::int64_t m = 0; m <= kMaxTips; ++m) {
    t.pairs[m] = static_cast<std::int32_t>((m + 1) * m / 2);
    t.triples[m] = static_cast<std::int32_t>((m + 2) * (m + 1) * m / 6);
    t.quads[m] = static_cast<std::int32_t>((m + 3) * (m + 2) * (m + 1) * m / 24);
  }
  return t;
}

// Constant-initialised: the tables are in place once the library is loaded
// and never change, so every thread may read them.
inline constexpr BinomialTables binomial = fillBinomialTables();

// C(n_tip, 4).
inline std::int32_t quartet_total(int n_tip) { return binomial.quads[n_tip - 3]; }

// Rank of a < b < c < d (0-based tips) in lexicographic order, from 0 for
// (0, 1, 2, 3) to C(n, 4) - 1 for (n - 4, n - 3, n - 2, n - 1).
inline std::int32_t quartet_index(int a, int b, int c, int d, int n_tip) {
  const int n = n_tip;
  return (binomial.quads[n - 3] - binomial.quads[n - 3 - a]) +
         (binomial.triples[n - a - 3] - binomial.triples[n - b - 2]) +
         (binomial.pairs[n - b - 2] - binomial.pairs[n - c - 1]) + (d - c - 1);
}

// quartet_index split into parts that depend on (a, b) and on (b, c), so a
// walk over d adds one table entry of each:
//   quartet_index(a, b, c, d) = ab[a * n + b] + bc[b * n + c] + d.
struct QuartetRanks {
  int n_tip = 0;
  std::vector<std::int32_t> ab;
  std::vector<std::int32_t> bc;

  std::int32_t rank(int a, int b, int c, int d) const {
    return ab[a * n_tip + b] + bc[b * n_tip + c] + d;
  }
};

QuartetRanks quartet_ranks(int n_tip);

}  // namespace quartet

#endif
