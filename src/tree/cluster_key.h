// Keys of tip sets that add up from children to parents: a cluster's key is
// the sum, modulo 2^64, of two independent random keys of its tips. Two
// different tip sets of one size share a key with probability 2^-128, far
// below any chance of a hardware fault over the largest inputs.
#ifndef PALVETRA_TREE_CLUSTER_KEY_H
#define PALVETRA_TREE_CLUSTER_KEY_H

#include <cstdint>
#include <vector>

namespace rooted {

struct ClusterKey {
  std::uint64_t a = 0, b = 0;

  ClusterKey& operator+=(ClusterKey const& other) {
    a += other.a;
    b += other.b;
    return *this;
  }
};

inline std::uint64_t splitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The same keys in every call, so that results never depend on a draw.
inline std::vector<ClusterKey> tipKeys(int nTip) {
  std::vector<ClusterKey> keys(nTip);
  std::uint64_t state = 0x5EED0F7A1E5ull;
  for (ClusterKey& key : keys) {
    key.a = splitMix(state);
    key.b = splitMix(state);
  }
  return keys;
}

}  // namespace rooted

#endif
