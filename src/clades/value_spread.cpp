#include "clades/value_spread.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

namespace clades {

namespace {

// Doubles as unsigned keys in the same order: negative values have every
// bit flipped, others the sign bit set.
std::uint64_t orderKey(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const std::uint64_t flip = (0 - (bits >> 63)) | (std::uint64_t{1} << 63);
  return bits ^ flip;
}

double fromOrderKey(std::uint64_t key) {
  const std::uint64_t bits = key >> 63 ? key & ~(std::uint64_t{1} << 63) : ~key;
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// The values a spread reads, in order: the m lowest, the m highest and the
// middle one or two.
struct OrderedPlaces {
  std::vector<double> low, high;  // low[i]: rank i; high[i]: rank n - m + i
  double median;
};

OrderedPlaces allSorted(std::vector<double> const& values, std::size_t m) {
  std::vector<double> v(values);
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  OrderedPlaces p;
  p.low.assign(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m));
  p.high.assign(v.end() - static_cast<std::ptrdiff_t>(m), v.end());
  p.median = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
  return p;
}

// A bucket in order: by insertion when small; a large one is often one
// value throughout (the tips' heights of ultrametric trees, 0 but for
// rounding), which needs no sort.
void sortBucket(std::uint64_t* from, std::uint64_t* to) {
  if (to - from > 16) {
    if (std::adjacent_find(from, to, std::not_equal_to<std::uint64_t>()) != to)
      std::sort(from, to);
    return;
  }
  for (std::uint64_t* i = from + 1; i < to; ++i) {
    const std::uint64_t key = *i;
    std::uint64_t* j = i;
    for (; j > from && *(j - 1) > key; --j) *j = *(j - 1);
    *j = key;
  }
}

// The places by buckets: the values' keys fall into about n / 4 buckets of
// equal key ranges between the lowest and the highest, counted in one pass;
// a second pass copies out only the values of the buckets that hold a place
// read, and only those are sorted. For the thousands of values a cluster
// gathers, that is a tenth of them.
OrderedPlaces bucketed(std::vector<double> const& values, std::size_t m,
                       std::uint64_t lowest, std::uint64_t highest) {
  const std::size_t n = values.size();
  OrderedPlaces p;
  if (lowest == highest) {  // one value throughout
    const double x = values.front();
    p.low.assign(m, x);
    p.high.assign(m, x);
    p.median = x;
    return p;
  }
  int bits = 8;
  while (bits < 16 && (std::size_t{4} << bits) < n) ++bits;
  const int span = 64 - __builtin_clzll(highest - lowest);
  const int shift = std::max(0, span - bits);
  const std::size_t cells = static_cast<std::size_t>((highest - lowest) >> shift) + 1;
  std::vector<std::size_t> start(cells + 1, 0);
  for (double x : values) ++start[((orderKey(x) - lowest) >> shift) + 1];
  for (std::size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
  // Buckets read get their place in `kept`; the others all write to one
  // spare slot at its end, without a branch per value.
  const std::size_t midLow = (n - 1) / 2, midHigh = n / 2;
  std::vector<std::size_t> at(cells), step(cells);
  std::vector<std::size_t> from;  // where each bucket read starts in kept
  std::size_t used = 0, midLowAt = 0, midHighAt = 0;
  for (std::size_t c = 0; c < cells; ++c) {
    const std::size_t a = start[c], b = start[c + 1];
    const bool read = a < m || b > n - m || (a <= midLow && midLow < b) ||
                      (a <= midHigh && midHigh < b);
    step[c] = read && b > a;
    if (!step[c]) continue;
    if (a <= midLow && midLow < b) midLowAt = used + (midLow - a);
    if (a <= midHigh && midHigh < b) midHighAt = used + (midHigh - a);
    at[c] = used;
    from.push_back(used);
    used += b - a;
  }
  for (std::size_t c = 0; c < cells; ++c)
    if (!step[c]) at[c] = used;
  std::vector<std::uint64_t> kept(used + 1);
  for (double x : values) {
    const std::uint64_t key = orderKey(x);
    const std::size_t c = (key - lowest) >> shift;
    kept[at[c]] = key;
    at[c] += step[c];
  }
  from.push_back(used);
  for (std::size_t i = 0; i + 1 < from.size(); ++i)
    sortBucket(kept.data() + from[i], kept.data() + from[i + 1]);
  // The buckets read from rank 0 on start kept; those up to rank n - 1 end it.
  p.low.resize(m);
  p.high.resize(m);
  for (std::size_t i = 0; i < m; ++i) {
    p.low[i] = fromOrderKey(kept[i]);
    p.high[i] = fromOrderKey(kept[used - m + i]);
  }
  const double a = fromOrderKey(kept[midLowAt]), b = fromOrderKey(kept[midHighAt]);
  p.median = n % 2 == 1 ? a : (a + b) / 2.0;
  return p;
}

}  // namespace

Spread spreadOf(std::vector<double> const& values) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::size_t n = values.size();
  if (n == 0) return Spread{nan, nan, nan, nan};
  double sum = 0.0;
  std::uint64_t lowest = ~std::uint64_t{0}, highest = 0;
  for (double x : values) {
    sum += x;
    const std::uint64_t key = orderKey(x);
    lowest = std::min(lowest, key);
    highest = std::max(highest, key);
  }
  // ceil(0.95 n) in integers, where 0.95 * n could round up past a whole number
  const std::size_t k = static_cast<std::size_t>((std::uint64_t{95} * n + 99) / 100);
  // the intervals of k values start at the m = n - k + 1 lowest and end at
  // the m highest
  const std::size_t m = n - k + 1;
  const OrderedPlaces p = n < 256 ? allSorted(values, m) : bucketed(values, m, lowest, highest);
  Spread s;
  s.mean = sum / static_cast<double>(n);
  s.median = p.median;
  // interval i runs from rank i (low[i]) to rank i + k - 1 (high[i])
  std::size_t best = 0;
  for (std::size_t i = 1; i < m; ++i)
    if (p.high[i] - p.low[i] < p.high[best] - p.low[best]) best = i;
  s.low = p.low[best];
  s.high = p.high[best];
  return s;
}

}  // namespace clades
