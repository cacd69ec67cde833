// Population counts of 64-bit split words, for every subsystem that keeps
// its splits as bit sets. The processor's instruction is
// used only when `has_popcnt` says the processor has it: hot loops are
// written once as templates over `bit_count<Hardware>` and instantiated in a
// function compiled for the instruction (PALVETRA_POPCNT_TARGET) and in one
// compiled for the baseline processor, the choice being made at run time.
#ifndef PALVETRA_PLATFORM_BIT_COUNT_H
#define PALVETRA_PLATFORM_BIT_COUNT_H

#include <cstdint>

#if (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define PALVETRA_POPCNT_TARGET __attribute__((target("popcnt")))
#define PALVETRA_X86_FEATURE_QUERY 1
#else
#define PALVETRA_POPCNT_TARGET
#endif

#if defined(__GNUC__) || defined(__clang__)
#define PALVETRA_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define PALVETRA_ALWAYS_INLINE inline
#endif

namespace platform {

// Set once when the library is loaded, from the processor's feature flags.
extern const bool has_popcnt;

PALVETRA_ALWAYS_INLINE int portable_bit_count(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

// The hardware variant becomes the instruction once inlined into a function
// compiled with PALVETRA_POPCNT_TARGET.
template <bool Hardware>
PALVETRA_ALWAYS_INLINE int bit_count(std::uint64_t x) {
#if defined(__GNUC__) || defined(__clang__)
  if constexpr (Hardware) return __builtin_popcountll(x);
#endif
  return portable_bit_count(x);
}

// Set bits of a split's words; dispatches on `has_popcnt`.
int split_bit_count(std::uint64_t const* words, int n_words);

}  // namespace platform

#endif
