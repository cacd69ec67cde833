// The posterior summaries on ape trees: the sample read once by the phylo
// reader (tips matched by label), its clade table built, and one reading
// of it returned. `trees` is a list of phylo, the runs one after another;
// `run` gives each tree's run, 1..R with none empty. `rooted` is TRUE,
// FALSE or NA as in the consensus functions. Errors name `caller`.
#ifndef PALVETRA_PHYLO_CLADES_PHYLO_H
#define PALVETRA_PHYLO_CLADES_PHYLO_H

#include <Rcpp.h>

#include <string>
#include <vector>

#include "clades/clade_annotation.h"
#include "clades/clade_credibility.h"
#include "clades/clade_table.h"
#include "phylo/phylo_reader.h"

// The non-trivial clusters (splits when not rooted), most frequent first
// (then in the order met): "pattern" (one character per tip in the first
// tree's label order, '*' on the cluster's side, the side away from the
// first tip for splits), "count" (an integer matrix, one column per run),
// "trees" (the trees of each run) and "rooted" (as decided).
Rcpp::List cladeCountsPhyloCpp(SEXP trees, Rcpp::IntegerVector run, SEXP rooted,
                               std::string caller);

// The majority-rule tree of the clusters in more than a proportion p of
// the trees (p = 1: in all of them), support as node labels, and with
// lengths "mean" or "median" each edge's cluster's length over the trees
// holding it (when every tree has lengths).
Rcpp::List majorityPhyloCpp(SEXP trees, double p, SEXP rooted, std::string lengths,
                            std::string caller);

// Annotations of `tree`'s nodes (its own node numbers, those of ape's
// collapse.singles when it has single-child nodes) from the sample: "count"
// (node x run), "length_mean", "length_median", "length_hpd_low",
// "length_hpd_high", and for rooted samples with lengths "height_mean",
// "height_median", "height_hpd_low", "height_hpd_high", "height_ca"; with
// "rooted" as decided, "lengths" (whether the sample has them) and, when
// single-child nodes were collapsed, "tree", the collapsed phylo. On
// `threads` threads (0: OpenMP's choice), the same for any count.
Rcpp::List annotatePhyloCpp(SEXP tree, SEXP trees, Rcpp::IntegerVector run, SEXP rooted,
                            std::string caller, int threads);

// The maximum clade credibility tree of the sample taken as rooted: "tree"
// (the sampled tree as a phylo, support as node labels, edge lengths from
// the node heights chosen: "ca", "mean", "median", or "keep" for its own),
// "sample_tree" (its position, from 1), "log_credibility" and its
// "annotations" as above.
Rcpp::List mccPhyloCpp(SEXP trees, Rcpp::IntegerVector run, std::string heights,
                       std::string caller, int threads);

// For the tests: the clade table of the rooted trees (one run, lengths when
// every tree has them) built at once, and built tree by tree in two
// stretches split before tree `cut` (1-based) and merged, each as "size",
// "count", "witness" (tree, from 1, or 0) and the "length" and "height"
// sums per cluster.
Rcpp::List cladeTableStretchesCpp(SEXP trees, int cut);

namespace phylo {

// The checks the summaries share: a thread count of 0 (OpenMP's choice) or
// more; tips enough for clusters (two) or splits (three); node heights
// "ca", "mean", "median" or "keep" (returns whether "keep").
void checkThreads(int threads, char const* caller);
void checkCladeTips(int nTip, bool rooted, char const* caller);
bool keepsHeights(std::string const& heights);

// The MCC tree of a sample already read, whoever read it: `set` as the
// phylo reader gives it, `runs` each tree's run from 0 (nRun runs).
Rcpp::List mccOf(TreeSet const& set, std::vector<int> const& runs, int nRun,
                 std::string const& heights, char const* caller, int threads);

// The tree to annotate, read by the one reader of such trees, and its edges
// with the tips numbered as the sample's labels: its tip t is the sample's
// tip number[t].
struct AnnotationTarget {
  TreeSet own;
  rooted::EdgeList edges;
  std::vector<int> number;
};
AnnotationTarget annotationTarget(SEXP tree, Rcpp::CharacterVector const& labels,
                                  char const* caller);
// annotatePhyloCpp's list from the target's annotation.
Rcpp::List annotationOfTarget(SEXP tree, AnnotationTarget const& target,
                              clades::CladeAnnotation const& a, bool asRooted);

// The trees of the sample holding each of the chosen tree's clusters.
std::vector<int> expectedCounts(clades::CladeTable const& table, rooted::EdgeList const& chosen);
// mccPhyloCpp's list from the chosen tree (the sample's tips) and its
// annotation, edge lengths set from the node heights asked for.
Rcpp::List mccOfChosen(rooted::EdgeList const& chosen, Rcpp::CharacterVector const& labels,
                       clades::CladeAnnotation const& a, clades::CladeCredibility const& best,
                       std::string const& heights);

// The majority tree (no lengths) of a table counted as one run, the tips of
// its clusters read from `witnesses`, the trees its witnesses number.
Rcpp::List majorityOfTable(clades::CladeTable const& table,
                           std::vector<rooted::EdgeList> const& witnesses,
                           Rcpp::CharacterVector const& labels, double p, char const* caller);

// Its edges (the sample's tips), and the support of each inner node.
rooted::EdgeList majorityEdgesOf(clades::CladeTable const& table,
                                 std::vector<rooted::EdgeList> const& witnesses, double p,
                                 std::vector<double>& support, char const* caller);

// cladeCountsPhyloCpp's list from a table already counted, the tips of its
// clusters read again from `trees`, the trees its witnesses number.
Rcpp::List cladeCountsOf(clades::CladeTable const& table,
                         std::vector<rooted::EdgeList> const& trees);

}  // namespace phylo

#endif
