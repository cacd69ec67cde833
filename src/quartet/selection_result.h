// The list the quartet consensus hands back to R.
#ifndef PALVETRA_QUARTET_SELECTION_RESULT_H
#define PALVETRA_QUARTET_SELECTION_RESULT_H

#include "quartet/split_pool.h"

#include <Rcpp.h>

#include <cstdint>
#include <vector>

namespace quartet {

// "included" (logical per pooled split), "raw_splits" (N x n_bytes raw, the
// canonical bytes, tip 1 never set) and "light_side" (integer), rows in pool
// order; three empty elements when the pool is empty.
Rcpp::List selection_result(QuartetSplitPool const& pool,
                            std::vector<std::uint8_t> const& included);

}  // namespace quartet

#endif
