// Reading a sample of trees straight from its files, one run per file,
// without holding a file or building R objects: the text comes in blocks
// (text_blocks.h), R's thread cuts each block at tree ends into chunks of
// about half a megabyte (tree_ends.h), and the chunks are parsed on OpenMP
// threads (R's thread reading the next block meanwhile) into checked trees,
// tips numbered in the sample's one order, which a sink takes on the thread
// that parsed them and merges on R's thread in chunk order. Chunks depend on
// the file alone, never on the thread count, so whatever the sink computes
// per chunk and merges in order is the same for any number of threads.
// R's thread asks for Ctrl-C between batches of chunks, a few tenths of a
// second apart at most.
#ifndef PALVETRA_TREEFILE_SAMPLE_READER_H
#define PALVETRA_TREEFILE_SAMPLE_READER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tree/edge_input.h"

namespace treefile {

// One run: a file and which of its trees are taken, numbered from 1 in the
// file. `burnin` passes over a count (1 or more) or a fraction in [0, 1) of
// the file's trees, rounded down; a fraction needs the tree count, so the
// file is scanned once first to each tree's ';'. `first` (when above 0)
// names the first tree taken instead, and `last` the last.
struct SampleRun {
  std::string path;        // as the user gave it: the messages name it
  std::string nativePath;  // as the system opens it
  double burnin = 0;
  std::int64_t first = 0;
  std::int64_t last = std::numeric_limits<std::int64_t>::max();
};

struct SampleOptions {
  std::string caller;  // the function the messages name
  int threads = 1;     // 0: as many as OpenMP offers
  // The tips in the sample's order; empty: the first tree taken gives them
  // (in its TRANSLATE table's order when the table holds just its tips, as
  // read_trees orders them).
  std::vector<std::string> labels;
  // How the messages name the trees whose tips all others must have, when
  // the labels are given ("tree 26 of a.t").
  std::string reference;
  // Stop once the first tree taken has given the labels.
  bool labelsOnly = false;
  // Keep the rows' lengths of the trees that give some (NaN where absent,
  // as read_trees gives them).
  bool lengths = false;
};

// What takes the trees. `take` runs on the thread that parsed the chunk
// (R's or a worker: it must not touch R) with each tree of the chunk in
// slot `slot`, checked by rooted::checkEdgeRows (single-child nodes
// collapsed), rows cladewise, inner nodes numbered as ape numbers them;
// `merge` runs on R's thread after each batch (or during it, see
// mergeWhileParsing), slot by slot in chunk order.
// `startRun`, when set, runs on R's thread before each run's trees with the
// run's index (from 0).
struct SampleSink {
  std::function<void(std::size_t slot, rooted::EdgeList&& tree)> take;
  std::function<void(std::size_t slot)> merge;
  std::function<void(int run)> startRun;
  // `merge` starts no threads and never calls R: it may run on R's thread
  // while the other threads parse, each chunk merged as soon as it and the
  // chunks before it are parsed.
  bool mergeWhileParsing = false;
};

// Chunks per batch: the slots a sink keeps.
constexpr std::size_t kSampleSlots = 32;

struct SampleSummary {
  std::vector<std::string> labels;
  std::vector<std::int64_t> first;  // per run: the first tree taken
  std::vector<std::int64_t> taken;  // per run: the trees taken
  std::string reference;
  // ape::is.rooted of the trees: the first one taken, all of them, and the
  // first that is not (its run and number in its file).
  bool firstRooted = false;
  bool allRooted = true;
  int unrootedRun = -1;
  std::int64_t unrootedTree = 0;
  // Every tree taken gives a length somewhere (read_trees gives each an
  // edge.length).
  bool allLengths = true;

  std::int64_t trees() const;
};

// Reads the runs in order. A file that cannot be read, malformed text, a
// file that ends inside a tree, a tree whose tips are not the sample's and
// a burn-in that leaves no tree end the read with
// "<caller>: <file>: [tree <k>: ]<problem>"; nothing is kept.
SampleSummary readSample(std::vector<SampleRun> const& runs, SampleOptions const& options,
                         SampleSink const& sink);

// The number of trees in each run's file, each scanned only to its ';'.
std::vector<std::int64_t> countSampleTrees(std::vector<SampleRun> const& runs,
                                           std::string const& caller);

}  // namespace treefile

#endif
