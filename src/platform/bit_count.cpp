#include "platform/bit_count.h"

namespace platform {

namespace {

bool processor_has_popcnt() {
#ifdef PALVETRA_X86_FEATURE_QUERY
  // The query may run before the runtime's own CPU probe (load-time
  // initialiser), so the probe is started here.
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt") != 0;
#else
  return false;
#endif
}

template <bool Hardware>
PALVETRA_ALWAYS_INLINE int count_words(std::uint64_t const* words,
                                       int n_words) {
  int k = 0;
  for (int w = 0; w < n_words; ++w) k += bit_count<Hardware>(words[w]);
  return k;
}

PALVETRA_POPCNT_TARGET int count_words_hw(std::uint64_t const* words,
                                          int n_words) {
  return count_words<true>(words, n_words);
}

int count_words_sw(std::uint64_t const* words, int n_words) {
  return count_words<false>(words, n_words);
}

}  // namespace

const bool has_popcnt = processor_has_popcnt();

int split_bit_count(std::uint64_t const* words, int n_words) {
  return has_popcnt ? count_words_hw(words, n_words)
                    : count_words_sw(words, n_words);
}

}  // namespace platform
