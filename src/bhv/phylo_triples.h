// Checked ape trees as BHV triples.
#ifndef PALVETRA_BHV_PHYLO_TRIPLES_H
#define PALVETRA_BHV_PHYLO_TRIPLES_H

#include <Rcpp.h>

#include <vector>

#include "tree/edge_input.h"

namespace bhv {

// list(membership, lengths, leaf) of the trees (checked with single-child
// nodes kept and a length per row, tips 1..n in one label order): tip t is
// column rank[t - 1], plus 1 when rooted, column 1 then being the root,
// whose pendant edge starts at rootEdges[k].
Rcpp::List phyloTriples(std::vector<rooted::EdgeList> const& trees,
                        std::vector<int> const& rank, bool rooted,
                        std::vector<double> const& rootEdges);

}  // namespace bhv

#endif
