// Frequencies of the clusters of a list of linked trees.
#ifndef PALVETRA_FREQUENCY_CLUSTER_FREQUENCIES_H
#define PALVETRA_FREQUENCY_CLUSTER_FREQUENCIES_H

#include "frequency/linked_tree.h"

#include <vector>

namespace frequency {

// Sets freq of every node of every renumbered tree to the number of nodes,
// over all the trees, with the same tip set, and cluster to that tip set's
// id, 0 .. (returned count) - 1. Tips carry labels 0..nTip-1.
int countFrequencies(std::vector<LinkedTree>& trees, int nTip);

}  // namespace frequency

#endif
