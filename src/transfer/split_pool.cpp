#include "transfer/split_pool.h"

#include "platform/bit_count.h"
#include "entry/interrupt_poll.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace transfer {

namespace {

// 64-bit FNV-1a over the split's bytes in memory order.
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

// Keys view the pool's own word storage, which is reserved up front and so
// never moves while the pool grows.
using SplitIndex = std::unordered_map<std::string_view, std::int32_t, Fnv1a>;

std::string_view key_of(std::uint64_t const* words, int n_words) {
  return {reinterpret_cast<char const*>(words),
          static_cast<std::size_t>(n_words) * sizeof(std::uint64_t)};
}

std::uint64_t last_word_mask(int n_tip) {
  int rest = n_tip % 64;
  return rest == 0 ? ~0ULL : (1ULL << rest) - 1;
}

// Every matrix that holds splits must have one byte column per eight tips;
// a matrix without rows holds none, so its width is not looked at.
void check_widths(std::vector<Rcpp::RawMatrix> const& trees, int n_tip,
                  int n_bytes, char const* routine) {
  for (std::size_t t = 0; t < trees.size(); ++t) {
    Rcpp::RawMatrix const& m = trees[t];
    if (m.nrow() > 0 && m.ncol() != n_bytes)
      Rcpp::stop("%s: split matrix %d has %d column(s), expected %d "
                 "(ceil(n_tip / 8) for %d tips)",
                 routine, static_cast<int>(t + 1), m.ncol(), n_bytes, n_tip);
  }
}

// Little-endian words of every row of a tree's matrix, row-major.
void assemble_rows(Rcpp::RawMatrix const& m, int n_words,
                   std::vector<std::uint64_t>& rows) {
  const std::size_t n_rows = m.nrow();
  const int n_bytes = m.ncol();
  rows.assign(n_rows * n_words, 0);
  Rbyte const* cell = RAW(m);
  for (int b = 0; b < n_bytes; ++b) {
    const int w = b / 8, shift = 8 * (b % 8);
    Rbyte const* column = cell + static_cast<std::size_t>(b) * n_rows;
    for (std::size_t r = 0; r < n_rows; ++r)
      rows[r * n_words + w] |= static_cast<std::uint64_t>(column[r]) << shift;
  }
}

// Masks the bits beyond the last tip and puts tip 1 on the unmarked side.
void canonicalise(std::uint64_t* split, int n_words, std::uint64_t last_mask) {
  split[n_words - 1] &= last_mask;
  if (split[0] & 1ULL) {
    for (int w = 0; w < n_words; ++w) split[w] = ~split[w];
    split[n_words - 1] &= last_mask;
  }
}

}  // namespace

SplitPool pool_splits(Rcpp::List const& split_list, int n_tip,
                      char const* routine) {
  if (n_tip == NA_INTEGER)
    Rcpp::stop("%s: n_tip must be at least 1, not NA", routine);
  if (n_tip < 1)
    Rcpp::stop("%s: n_tip must be at least 1, not %d", routine, n_tip);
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
  const int n_bytes = static_cast<int>((static_cast<std::int64_t>(n_tip) + 7) / 8);
  check_widths(trees, n_tip, n_bytes, routine);

  SplitPool pool;
  pool.n_tip = n_tip;
  pool.n_words = (n_bytes + 7) / 8;
  pool.last_mask = last_word_mask(n_tip);
  pool.tree_members.resize(trees.size());
  const int n_words = pool.n_words;
  pool.words.reserve(total_rows * n_words);

  SplitIndex index(64);
  std::vector<std::int32_t> last_tree;  // per split: last tree that listed it
  std::vector<std::uint64_t> rows;
  entry::InterruptPoll poll;
  for (std::size_t t = 0; t < trees.size(); ++t) {
    assemble_rows(trees[t], n_words, rows);
    const int n_rows = trees[t].nrow();
    // a row costs a pass over its words and a hash look-up
    poll.add(static_cast<std::int64_t>(n_rows) * (n_words + 8) + 1);
    for (int r = 0; r < n_rows; ++r) {
      std::uint64_t* split = rows.data() + static_cast<std::size_t>(r) * n_words;
      canonicalise(split, n_words, pool.last_mask);
      auto found = index.find(key_of(split, n_words));
      std::int32_t s;
      if (found != index.end()) {
        s = found->second;
        ++pool.counts[s];
      } else {
        s = pool.n_splits++;
        pool.words.insert(pool.words.end(), split, split + n_words);
        pool.counts.push_back(1);
        const int k = platform::split_bit_count(split, n_words);
        pool.light_side.push_back(std::min(k, n_tip - k));
        last_tree.push_back(-1);
        index.emplace(key_of(pool.split(s), n_words), s);
      }
      if (last_tree[s] != static_cast<std::int32_t>(t)) {
        last_tree[s] = static_cast<std::int32_t>(t);
        pool.tree_members[t].push_back(s);
      }
    }
  }
  return pool;
}

}  // namespace transfer
