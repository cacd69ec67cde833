// Sums of squared lengths scaled by a power of two taken from the largest
// term, as hypot scales: lengths near 1e300 would overflow when squared and
// lengths near 1e-300 underflow. A power of two scales exactly, so for
// terms of ordinary size the result is the plain sum's, to the last bit.
#ifndef PALVETRA_BHV_LENGTH_SCALE_H
#define PALVETRA_BHV_LENGTH_SCALE_H

#include <cmath>
#include <cstdint>
#include <cstring>

namespace bhv {

struct LengthScale {
  double down;   // 2^-exponent: multiply each term by it before squaring
  int exponent;  // multiply the root of the scaled sum by 2^exponent
};

// 2^k for -1022 <= k <= 1023, from its bits.
inline double powerOfTwo(int k) {
  const std::uint64_t bits = static_cast<std::uint64_t>(k + 1023) << 52;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Brings `largest` into [0.5, 1); no scaling for 0, Inf or NaN, which the
// plain sum handles as it always did.
inline LengthScale scaleFor(double largest) {
  if (!(largest > 0) || !std::isfinite(largest)) return {1.0, 0};
  std::uint64_t bits;
  std::memcpy(&bits, &largest, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);  // the sign bit is 0
  int exponent;
  if (biased > 0)
    exponent = biased - 1022;  // largest = m 2^exponent with m in [0.5, 1)
  else
    std::frexp(largest, &exponent);  // subnormal
  if (exponent < -1021) exponent = -1021;  // keeps 2^-exponent finite
  if (exponent > 1022) return {std::ldexp(1.0, -exponent), exponent};
  return {powerOfTwo(-exponent), exponent};
}

inline double scaledRoot(double scaledSum, LengthScale scale) {
  const double root = std::sqrt(scaledSum);
  if (scale.exponent == 0) return root;
  if (scale.exponent > 1023) return std::ldexp(root, scale.exponent);
  return root * powerOfTwo(scale.exponent);
}

// The largest magnitude of length(0), ..., length(n - 1); NaNs are passed
// over (they reach the sum itself).
template <typename Length>
double largestOf(int n, Length length) {
  double largest = 0;
  for (int i = 0; i < n; ++i) {
    const double l = std::fabs(length(i));
    if (l > largest) largest = l;
  }
  return largest;
}

// sqrt(length(0)^2 + ... + length(n - 1)^2), summed in that order.
template <typename Length>
double scaledNorm(int n, Length length) {
  const LengthScale scale = scaleFor(largestOf(n, length));
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const double l = length(i) * scale.down;
    sum += l * l;
  }
  return scaledRoot(sum, scale);
}

}  // namespace bhv

#endif
