// A part of a sample read on one worker of a future plan, as the raw vector
// it travels in: either its cluster count or its trees in native form, with
// what the trees' roots say. Parts are merged in order into what one
// process reading all the runs would hold.
//
// Layout (native byte order, every field 8 bytes unless said):
//   magic, kind (1: counts, 2: trees, 3: a clade table), nTip, trees, firstRooted, allRooted,
//   allLengths, unrootedTree, the unrooted tree's file (length, then bytes
//   padded to 8);
//   counts: clusters, nWords, dense, runs, pieces, then per cluster its key
//     (two words), frequency, size and lead key; then the words (dense) or
//     runStart (clusters + 1), the runs (word, length), pieceStart
//     (clusters + 1) and the pieces;
//   table: nRun, rooted, clusters, treesInRun (4 bytes each), then per
//     cluster its key (two words), size, counts (one per run) and witness
//     (tree, node); the number of witness trees and those trees as below;
//   trees: per tree nTip, nNode, root, preorder, rows, then its parents and
//     children (4 bytes each, padded to 8), the number of its lengths (0 or
//     rows) and the lengths.
#ifndef PALVETRA_SAMPLE_SAMPLE_PARTS_H
#define PALVETRA_SAMPLE_SAMPLE_PARTS_H

#include <Rcpp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "clades/clade_table.h"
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
// A clade table counted without sums, with the trees its witnesses number.
Rcpp::RawVector packTable(clades::CladeTable const& table,
                          std::vector<rooted::EdgeList> const& witnesses,
                          PartRoots const& roots);

struct UnpackedPart {
  bool counts = false;
  bool table = false;
  int nTip = 0;
  std::int64_t trees = 0;
  PartRoots roots;
};

// Reads a part's head; with `into` given, merges its counts there, or
// appends its trees to `trees`. Stops with "<caller>: ..." on a raw vector
// that is not a part.
UnpackedPart unpackPart(Rcpp::RawVector const& part, char const* caller,
                        greedy::ClusterCollector* into, std::vector<rooted::EdgeList>* trees);
// Merges a table part into `into` (same tips, runs and rooting), after the
// parts merged before it; its witness trees join `witnesses`.
UnpackedPart unpackTable(Rcpp::RawVector const& part, char const* caller,
                         clades::CladeTable& into, std::vector<rooted::EdgeList>& witnesses);

}  // namespace sample

#endif
