// A part of a sample read on one worker of a future plan, as the raw vector
// it travels in: either its cluster count or its trees in native form, with
// what the trees' roots say. Parts are merged in order into what one
// process reading all the runs would hold.
//
// Layout (native byte order, every field 8 bytes unless said):
//   magic, kind (1: counts, 2: trees), nTip, trees, firstRooted, allRooted,
//   allLengths, unrootedTree, the unrooted tree's file (length, then bytes
//   padded to 8);
//   counts: clusters, nWords, dense, runs, pieces, then per cluster its key
//     (two words), frequency, size and lead key; then the words (dense) or
//     runStart (clusters + 1), the runs (word, length), pieceStart
//     (clusters + 1) and the pieces;
//   trees: per tree nTip, nNode, root, preorder, rows, then its parents and
//     children (4 bytes each, padded to 8), the number of its lengths (0 or
//     rows) and the lengths.
#ifndef PALVETRA_SAMPLE_SAMPLE_PARTS_H
#define PALVETRA_SAMPLE_SAMPLE_PARTS_H

#include <Rcpp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compat/greedy_clusters.h"
#include "tree/edge_input.h"

namespace sample {

// What the roots of a part's trees say (ape::is.rooted), and whether every
// tree gave lengths.
struct PartRoots {
  bool firstRooted = false;
  bool allRooted = true;
  bool allLengths = true;
  std::string unrootedFile;
  std::int64_t unrootedTree = 0;
};

Rcpp::RawVector packCounts(greedy::ClusterCollector const& counts, PartRoots const& roots);
Rcpp::RawVector packTrees(std::vector<rooted::EdgeList> const& trees, int nTip,
                          PartRoots const& roots);

struct UnpackedPart {
  bool counts = false;
  int nTip = 0;
  std::int64_t trees = 0;
  PartRoots roots;
};

// Reads a part's head; with `into` given, merges its counts there, or
// appends its trees to `trees`. Stops with "<caller>: ..." on a raw vector
// that is not a part.
UnpackedPart unpackPart(Rcpp::RawVector const& part, char const* caller,
                        greedy::ClusterCollector* into, std::vector<rooted::EdgeList>* trees);

}  // namespace sample

#endif
