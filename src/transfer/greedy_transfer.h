// The selection phase of the transfer consensus: from an empty selection,
// or from the splits of a strict majority of the trees, a local search adds
// and removes one pooled split at a time while each move lowers
//   F = sum over selected k of split_cost[k]
//     + sum over pooled i of match_weight[i] * (distance from i to the
//       nearest selected split, capped at light_side[i] - 1),
// keeping the selection pairwise compatible and adding only while fewer
// than n_tip - 3 splits are selected.
#ifndef PALVETRA_TRANSFER_GREEDY_TRANSFER_H
#define PALVETRA_TRANSFER_GREEDY_TRANSFER_H

#include "transfer/transfer_tables.h"

#include <cstdint>
#include <vector>

namespace transfer {

// One flag per pooled split, 1 for the final selection. The majority start
// takes the splits that more than half of the trees contain. Splits are
// visited by decreasing count, equal counts in pool order; first
// improvement takes the first move that gains, best improvement the largest
// gain (ties to the earlier split). Gains are evaluated on n_threads
// threads; the moves, and so the selection, do not depend on their number.
std::vector<std::uint8_t> greedy(TransferTables const& tables, bool normalize,
                                 bool best_improvement, bool init_majority,
                                 int n_threads);

}  // namespace transfer

#endif
