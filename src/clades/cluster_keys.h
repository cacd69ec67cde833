// The clusters of a tree without its lengths, for the passes that only
// count or look up clusters: the lengths of a large sample are as much
// memory as its rows, and such a pass need not read them.
#ifndef PALVETRA_CLADES_CLUSTER_KEYS_H
#define PALVETRA_CLADES_CLUSTER_KEYS_H

#include "clades/clade_table.h"

#include <vector>

namespace clades {

// Fills out.rowOrder, out.key and out.size as readTreeClusters does, and
// leaves the other arrays as they were.
void readClusterKeys(rooted::EdgeList const& tree, std::vector<ClusterKey> const& tipKey,
                     bool rooted, TreeClusters& out);

}  // namespace clades

#endif
