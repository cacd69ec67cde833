// Sums of squared lengths scaled by a power of two taken from the largest
// term, as hypot scales: lengths near 1e300 would overflow when squared and
// lengths near 1e-300 underflow. A power of two scales exactly, so for
// terms of ordinary size the result is the plain sum's, to the last bit.
#ifndef PALVETRA_BHV_LENGTH_SCALE_H
#define PALVETRA_BHV_LENGTH_SCALE_H

#include <cmath>

namespace bhv {

struct LengthScale {
  double down;   // 2^-exponent: multiply each term by it before squaring
  int exponent;  // multiply the root of the scaled sum by 2^exponent
};

// Brings `largest` into [0.5, 1); no scaling for 0, Inf or NaN, which the
// plain sum handles as it always did.
inline LengthScale scaleFor(double largest) {
  if (!(largest > 0) || !std::isfinite(largest)) return {1.0, 0};
  int exponent;
  std::frexp(largest, &exponent);
  if (exponent < -1021) exponent = -1021;  // keeps 2^-exponent finite
  return {std::ldexp(1.0, -exponent), exponent};
}

inline double scaledRoot(double scaledSum, LengthScale scale) {
  return std::ldexp(std::sqrt(scaledSum), scale.exponent);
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
