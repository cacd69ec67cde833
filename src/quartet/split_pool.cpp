#include "quartet/split_pool.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace quartet {

namespace {

// 64-bit FNV-1a over the split's bytes.
struct Fnv1a {
  std::size_t operator()(std::string_view bytes) const {
    std::uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : bytes) {
      h ^= c;
      h *= 1099511628211ULL;
    }
    return static_cast<std::size_t>(h);
  }
};

// Keys view the pool's own byte storage, reserved up front for every row, so
// it never moves while the pool grows.
using SplitIndex = std::unordered_map<std::string_view, std::int32_t, Fnv1a>;

std::string_view key_of(std::uint8_t const* split, int n_bytes) {
  return {reinterpret_cast<char const*>(split), static_cast<std::size_t>(n_bytes)};
}

// Masks the bits beyond the last tip and puts tip 0 on the unmarked side.
void canonicalise(std::uint8_t* split, int n_bytes, std::uint8_t last_mask) {
  split[n_bytes - 1] &= last_mask;
  if (split[0] & 1U) {
    for (int b = 0; b < n_bytes; ++b) split[b] = static_cast<std::uint8_t>(~split[b]);
    split[n_bytes - 1] &= last_mask;
  }
}

TipSet tip_set(std::uint8_t const* split, int n_bytes) {
  TipSet s{0, 0};
  for (int b = 0; b < n_bytes; ++b)
    s[b / 8] |= static_cast<std::uint64_t>(split[b]) << (8 * (b % 8));
  return s;
}

}  // namespace

QuartetSplitPool pool_splits(Rcpp::List const& split_list, int n_tip,
                             char const* routine) {
  if (split_list.size() == 0)
    Rcpp::stop("%s: the split list is empty; give one split matrix per tree",
               routine);
  std::vector<Rcpp::RawMatrix> trees;
  trees.reserve(split_list.size());
  std::size_t total_rows = 0;
  for (R_xlen_t t = 0; t < split_list.size(); ++t) {
    trees.emplace_back(split_list[t]);
    total_rows += trees.back().nrow();
  }
  if (trees[0].ncol() < 1)
    Rcpp::stop("Internal error: n_bytes < 1 in pool_splits (n_tips = %d).", n_tip);
  // The last-byte mask and the tip lists assume one byte per eight tips; a
  // matrix without rows holds no split, so its width is not looked at.
  const int n_bytes = (n_tip + 7) / 8;
  for (std::size_t t = 0; t < trees.size(); ++t) {
    Rcpp::RawMatrix const& m = trees[t];
    if ((t == 0 || m.nrow() > 0) && m.ncol() != n_bytes)
      Rcpp::stop("%s: split matrix %d has %d column(s), expected %d "
                 "(ceil(n_tip / 8) for %d tips)",
                 routine, static_cast<int>(t + 1), m.ncol(), n_bytes, n_tip);
  }

  QuartetSplitPool pool;
  pool.n_tip = n_tip;
  pool.n_bytes = n_bytes;
  pool.tree_members.resize(trees.size());
  pool.bytes.reserve(total_rows * n_bytes);
  const std::uint8_t last_mask =
      static_cast<std::uint8_t>((1U << (((n_tip - 1) % 8) + 1)) - 1);

  SplitIndex index(64);
  std::vector<std::int32_t> last_tree;  // per split: last tree that listed it
  std::vector<std::uint8_t> row(n_bytes);
  for (std::size_t t = 0; t < trees.size(); ++t) {
    // tens of thousands of trees take seconds to pool
    if (t % 256 == 0) Rcpp::checkUserInterrupt();
    Rcpp::RawMatrix const& m = trees[t];
    const std::size_t n_rows = m.nrow();
    Rbyte const* cell = RAW(m);
    for (std::size_t r = 0; r < n_rows; ++r) {
      for (int b = 0; b < n_bytes; ++b)
        row[b] = cell[static_cast<std::size_t>(b) * n_rows + r];
      canonicalise(row.data(), n_bytes, last_mask);
      auto found = index.find(key_of(row.data(), n_bytes));
      std::int32_t s;
      if (found != index.end()) {
        s = found->second;
      } else {
        s = pool.n_splits++;
        pool.bytes.insert(pool.bytes.end(), row.begin(), row.end());
        const TipSet side = tip_set(row.data(), n_bytes);
        pool.sides.push_back(side);
        std::vector<std::int16_t> tips;
        for (int x = 0; x < n_tip; ++x)
          if ((side[x / 64] >> (x % 64)) & 1U) tips.push_back(static_cast<std::int16_t>(x));
        const int k = static_cast<int>(tips.size());
        pool.light_side.push_back(std::min(k, n_tip - k));
        pool.split_tips.push_back(std::move(tips));
        pool.counts.push_back(0);
        last_tree.push_back(-1);
        index.emplace(key_of(pool.split(s), n_bytes), s);
      }
      if (last_tree[s] != static_cast<std::int32_t>(t)) {
        last_tree[s] = static_cast<std::int32_t>(t);
        ++pool.counts[s];
        pool.tree_members[t].push_back(s);
      }
    }
  }
  return pool;
}

}  // namespace quartet
