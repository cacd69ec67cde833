// A tree annotated from a sample: for each of its nodes, the trees holding
// the node's cluster (split) and the spread of the lengths and heights it
// has in them.
#ifndef PALVETRA_CLADES_CLADE_ANNOTATION_H
#define PALVETRA_CLADES_CLADE_ANNOTATION_H

#include "clades/clade_table.h"
#include "clades/common_ancestor_heights.h"
#include "clades/value_spread.h"
#include "tree/edge_input.h"

#include <functional>
#include <vector>

namespace clades {

// Per node of the target (R's node numbers, slot 0 unused): the trees of
// each run holding its cluster, and its spreads over those trees; the
// heights and common-ancestor heights (mean over all trees) only for rooted
// samples with lengths. The root of an unrooted target names no split: it
// counts every tree and has no spread.
struct CladeAnnotation {
  int nRun = 1;
  int trees = 0;
  bool lengths = false, heights = false;
  std::vector<int> count;       // node v, run r: count[v * nRun + r]
  std::vector<Spread> length, height;
  std::vector<double> heightCa;
};

// A target's annotation gathered from trees given in stretches: each
// stretch read into a part of its own (on any thread, the tally only read),
// the parts merged into the tally in tree order, which then gives what
// annotateClades gives for all the trees at once. Values are kept only for
// the target's clusters: one length and one height per tree holding each,
// and one common-ancestor height per node and tree until merged.
struct AnnotationTally {
  rooted::EdgeList target;
  CladeTable table;        // the target's clusters only, their counts
  std::vector<int> targetId;  // node -> id in the table (-1: none)
  ClusterKey total;        // the whole tip set's key
  bool lengths = false, heights = false;
  bool withoutLengths = false;  // some tree came without lengths
  std::vector<std::vector<double>> lengthValues, heightValues;  // per id
  std::vector<double> caSum;  // per node: over the trees merged
  std::vector<int> alone;     // per run: trees counted by support alone
};

struct AnnotationPart {
  int trees = 0;  // read so far: numbers the trees of the stretch
  bool withoutLengths = false;
  bool holdsTally = false;  // its values are the tally's, lent (lendValues)
  std::vector<int> treesInRun, alone;  // since the last merge
  std::vector<int> count;  // id, run r: count[id * nRun + r]
  std::vector<std::vector<double>> length, height;  // per id, since the last merge
  std::vector<double> caRows;  // per tree since the last merge: a height per node
  // scratch, reused tree after tree
  TreeClusters tc;
  std::vector<int> ids, lastTree;  // lastTree[id]: the last tree that held it
  CommonAncestorHeights ca;
  std::vector<ClusterKey> key;
  std::vector<int> size;
  std::vector<unsigned char> holdsFirst;
};

// `lengths`: read the trees' lengths (and heights when rooted); a tree
// without them then leaves the annotation without any. `expected`, when
// known, holds the trees holding each target node's cluster, so that its
// values take no more room than they need.
AnnotationTally startAnnotation(rooted::EdgeList const& target, int nRun, bool rooted,
                                bool lengths, std::vector<int> const* expected = nullptr);
AnnotationPart annotationPart(AnnotationTally const& tally);
void annotateTree(AnnotationPart& part, AnnotationTally const& tally,
                  rooted::EdgeList const& tree, int run);
// Hands the tally's values to the part that reads the trees right after
// those merged, which then appends to them in place, with no copy.
void lendValues(AnnotationTally& tally, AnnotationPart& part);
// Adds the part's trees, which follow those merged before, and empties it
// for the next stretch (handing lent values back).
void mergeAnnotationPart(AnnotationTally& tally, AnnotationPart& part);
// The sampled trees' clusters as the table that counted them numbered
// them (a rooted table of tableClusters clusters), the target being tree
// `target` of them: the annotation then finds each tree's clusters there
// rather than looking them up.
struct KnownClades {
  TreeClades const* clades = nullptr;
  int target = -1;
  int tableClusters = 0;
};

// Tree k of a stretch as thread t reads it: held, or made in the thread's
// own scratch.
using TreeAt = std::function<rooted::EdgeList const&(int k, int thread)>;

// Reads `trees` (the trees after those merged before, tree k in run
// run[k]) in rounds on as many threads as there are parts, each thread
// into its part, merging the parts in order after each round. With
// `known`, tree k is tree k of known's clades.
void annotateStretch(AnnotationTally& tally, std::vector<AnnotationPart>& parts,
                     std::vector<rooted::EdgeList> const& trees, int const* run,
                     KnownClades const* known = nullptr);
// The same of nTrees trees, each as treeAt gives it.
void annotateStretch(AnnotationTally& tally, std::vector<AnnotationPart>& parts, int nTrees,
                     TreeAt const& treeAt, int const* run, KnownClades const* known = nullptr);
// The spreads, on `threads` threads (0: OpenMP's choice); empties the tally.
CladeAnnotation finishAnnotation(AnnotationTally& tally, int threads);

// All the trees at once, in rounds on `threads` threads, with the same
// result for any count; lengths when every tree has them. `known` (of
// these trees, rooted) spares the look-ups.
CladeAnnotation annotateClades(rooted::EdgeList const& target,
                               std::vector<rooted::EdgeList> const& trees,
                               std::vector<int> const& run, int nRun, bool rooted,
                               int threads = 1, std::vector<int> const* expected = nullptr,
                               KnownClades const* known = nullptr);

// The mean (with `median`, the median) length of each of the target's rows'
// clusters over the trees holding it, NaN where none does. Unrooted, the
// two rows at a two-child root name one split: each takes half its length.
std::vector<double> rowLengths(CladeAnnotation const& a, rooted::EdgeList const& target,
                               bool rooted, bool median);

}  // namespace clades

#endif
