// A clade table counted stretch by stretch over a sample too large to keep:
// each stretch's trees counted into a table of their own, merged in order,
// and of each stretch's trees only those that first hold a cluster kept, as
// the table's witnesses (the table lists a cluster's tips from them).
#ifndef PALVETRA_CLADES_WITNESSED_TABLE_H
#define PALVETRA_CLADES_WITNESSED_TABLE_H

#include "clades/clade_table.h"
#include "tree/edge_input.h"

#include <vector>

namespace clades {

struct WitnessedTable {
  CladeTable table;
  std::vector<rooted::EdgeList> witnesses;  // the trees the witnesses number
};

// Merges `stretch`, the table of `trees` (the trees that follow those merged
// before, witnessed by their position among them), into `into`, and moves
// the trees that witness its new clusters into into.witnesses; `trees` is
// left empty.
void mergeStretch(WitnessedTable& into, CladeTable const& stretch,
                  std::vector<rooted::EdgeList>& trees);

}  // namespace clades

#endif
