#include "clades/clade_routines.h"

#include "clades/clade_annotation.h"
#include "clades/clade_credibility.h"
#include "clades/clade_table.h"
#include "clades/majority_tree.h"
#include "tree/edge_input.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace {

using rooted::EdgeList;

std::vector<EdgeList> readSample(Rcpp::List const& trees, Rcpp::List const& lengths, int nTip,
                                 char const* routine) {
  if (lengths.size() == 0) return rooted::readEdgeMatrices(trees, nTip, routine);
  return rooted::readEdgeMatrices(trees, lengths, nTip, routine);
}

// `rooted` as given, or when NA whether every tree's root has at most two
// children (single-child nodes collapsed).
bool decideRooted(std::vector<EdgeList> const& sample, int rooted) {
  if (rooted != NA_INTEGER) return rooted != 0;
  for (EdgeList const& tree : sample) {
    int children = 0;
    for (int r = 0; r < tree.rows(); ++r) children += tree.parent[r] == tree.root;
    if (children > 2) return false;
  }
  return true;
}

void checkThreads(int threads, char const* routine) {
  if (threads == NA_INTEGER || threads < 0)
    Rcpp::stop("%s: the thread count must be 0 (OpenMP's choice) or more", routine);
}

void checkTips(int nTip, bool rooted, char const* routine) {
  if (nTip < 2) Rcpp::stop("%s: the trees need at least two tips, not %d", routine, nTip);
  if (!rooted && nTip < 3)
    Rcpp::stop("%s: splits need at least three tips, not %d", routine, nTip);
}

// 0-based runs, after checking that they number 1..R with none empty;
// returns R.
int readRuns(Rcpp::IntegerVector const& run, std::size_t nTrees, char const* routine,
             std::vector<int>& out) {
  if (static_cast<std::size_t>(run.size()) != nTrees)
    Rcpp::stop("%s: %d run number(s) for %d tree(s)", routine, static_cast<int>(run.size()),
               static_cast<int>(nTrees));
  if (nTrees == 0) Rcpp::stop("%s: no trees", routine);
  int nRun = 0;
  out.resize(nTrees);
  for (std::size_t k = 0; k < nTrees; ++k) {
    if (run[k] == NA_INTEGER || run[k] < 1 || run[k] > static_cast<int>(nTrees))
      Rcpp::stop("%s: tree %d: run number %d is not between 1 and the number of trees",
                 routine, static_cast<int>(k + 1), run[k]);
    out[k] = run[k] - 1;
    nRun = std::max(nRun, run[k]);
  }
  std::vector<char> seen(nRun, 0);
  for (int r : out) seen[r] = 1;
  for (int r = 0; r < nRun; ++r)
    if (!seen[r]) Rcpp::stop("%s: run %d has no trees", routine, r + 1);
  return nRun;
}

Rcpp::NumericVector spreadPart(std::vector<clades::Spread> const& s, double clades::Spread::*part) {
  Rcpp::NumericVector out(s.size() - 1);
  for (std::size_t v = 1; v < s.size(); ++v) out[v - 1] = s[v].*part;
  return out;
}

Rcpp::List annotationList(clades::CladeAnnotation const& a) {
  const int nodes = static_cast<int>(a.length.size()) - 1;
  Rcpp::IntegerMatrix count(nodes, a.nRun);
  for (int v = 1; v <= nodes; ++v)
    for (int r = 0; r < a.nRun; ++r)
      count(v - 1, r) = a.count[static_cast<std::size_t>(v) * a.nRun + r];
  Rcpp::List out = Rcpp::List::create(
      Rcpp::Named("count") = count,
      Rcpp::Named("length_mean") = spreadPart(a.length, &clades::Spread::mean),
      Rcpp::Named("length_median") = spreadPart(a.length, &clades::Spread::median),
      Rcpp::Named("length_hpd_low") = spreadPart(a.length, &clades::Spread::low),
      Rcpp::Named("length_hpd_high") = spreadPart(a.length, &clades::Spread::high));
  if (a.heights) {
    out["height_mean"] = spreadPart(a.height, &clades::Spread::mean);
    out["height_median"] = spreadPart(a.height, &clades::Spread::median);
    out["height_hpd_low"] = spreadPart(a.height, &clades::Spread::low);
    out["height_hpd_high"] = spreadPart(a.height, &clades::Spread::high);
    out["height_ca"] = Rcpp::NumericVector(a.heightCa.begin() + 1, a.heightCa.end());
  }
  return out;
}

}  // namespace

Rcpp::List cladeCountsCpp(Rcpp::List trees, int nTip, Rcpp::IntegerVector run, int rootedArg) {
  char const* routine = "cladeCountsCpp";
  std::vector<EdgeList> sample = rooted::readEdgeMatrices(trees, nTip, routine);
  const bool rooted = decideRooted(sample, rootedArg);
  checkTips(nTip, rooted, routine);
  std::vector<int> runs;
  const int nRun = readRuns(run, sample.size(), routine, runs);
  clades::CladeTable table = clades::buildCladeTable(sample, runs, nRun, rooted);
  const int largest = rooted ? nTip - 1 : nTip - 2;
  std::vector<int> listed;
  std::vector<int> total(table.clusters());
  for (int c = 0; c < table.clusters(); ++c) {
    total[c] = table.total(c);
    if (table.size[c] >= 2 && table.size[c] <= largest) listed.push_back(c);
  }
  std::stable_sort(listed.begin(), listed.end(),
                   [&](int a, int b) { return total[a] > total[b]; });
  std::vector<int> tips;
  std::vector<std::size_t> start;
  clades::cladeTips(table, sample, listed, tips, start);
  const int n = static_cast<int>(listed.size());
  Rcpp::CharacterVector pattern(n);
  Rcpp::IntegerMatrix count(n, nRun);
  std::string text;
  for (int i = 0; i < n; ++i) {
    text.assign(nTip, '.');
    for (std::size_t j = start[i]; j < start[i + 1]; ++j) text[tips[j] - 1] = '*';
    pattern[i] = text;
    for (int r = 0; r < nRun; ++r)
      count(i, r) = table.count[static_cast<std::size_t>(listed[i]) * nRun + r];
  }
  return Rcpp::List::create(Rcpp::Named("pattern") = pattern, Rcpp::Named("count") = count,
                            Rcpp::Named("trees") = Rcpp::wrap(table.treesInRun),
                            Rcpp::Named("rooted") = rooted);
}

Rcpp::List majorityTreeCpp(Rcpp::List trees, int nTip, int rootedArg, double p) {
  char const* routine = "majorityTreeCpp";
  if (!(p >= 0.5 && p <= 1)) Rcpp::stop("%s: p must be between 0.5 and 1", routine);
  std::vector<EdgeList> sample = rooted::readEdgeMatrices(trees, nTip, routine);
  if (sample.empty()) Rcpp::stop("%s: no trees", routine);
  const bool rooted = decideRooted(sample, rootedArg);
  checkTips(nTip, rooted, routine);
  std::vector<int> runs(sample.size(), 0);
  clades::CladeTable table = clades::buildCladeTable(sample, runs, 1, rooted);
  clades::MajorityTree tree = clades::majorityTree(table, sample, p);
  const int m = static_cast<int>(tree.parent.size());
  Rcpp::IntegerMatrix edge(m, 2);
  for (int r = 0; r < m; ++r) {
    edge(r, 0) = tree.parent[r];
    edge(r, 1) = tree.child[r];
  }
  return Rcpp::List::create(Rcpp::Named("edge") = edge, Rcpp::Named("count") = Rcpp::wrap(tree.count),
                            Rcpp::Named("trees") = table.trees(),
                            Rcpp::Named("rooted") = rooted);
}

Rcpp::List cladeAnnotationsCpp(Rcpp::List trees, Rcpp::List lengths, int nTip,
                               Rcpp::IntegerVector run, int rootedArg,
                               Rcpp::IntegerMatrix target, int threads) {
  char const* routine = "cladeAnnotationsCpp";
  checkThreads(threads, routine);
  std::vector<EdgeList> sample = readSample(trees, lengths, nTip, routine);
  const bool rooted = decideRooted(sample, rootedArg);
  checkTips(nTip, rooted, routine);
  std::vector<int> runs;
  const int nRun = readRuns(run, sample.size(), routine, runs);
  EdgeList annotated =
      rooted::checkEdgeMatrix(target, nTip, "cladeAnnotationsCpp: the annotated tree", 1);
  clades::CladeAnnotation a =
      clades::annotateClades(annotated, sample, runs, nRun, rooted, threads);
  Rcpp::List out = annotationList(a);
  out["rooted"] = rooted;
  return out;
}

Rcpp::List mccTreeCpp(Rcpp::List trees, Rcpp::List lengths, int nTip, Rcpp::IntegerVector run,
                      int threads) {
  char const* routine = "mccTreeCpp";
  checkThreads(threads, routine);
  checkTips(nTip, true, routine);
  std::vector<EdgeList> sample = readSample(trees, lengths, nTip, routine);
  std::vector<int> runs;
  const int nRun = readRuns(run, sample.size(), routine, runs);
  clades::CladeTable table = clades::buildCladeTable(sample, runs, nRun, true, false);
  clades::CladeCredibility best = clades::maxCladeCredibility(table, sample, threads);
  // The chosen tree's counts size its values; the whole table goes before
  // the annotation pass fills its own.
  EdgeList const& chosen = sample[best.tree];
  std::vector<int> expected(static_cast<std::size_t>(chosen.nNode) + 1, 0);
  {
    clades::TreeClusters tc;
    std::vector<int> ids;
    clades::readTreeClusters(chosen, table.tipKey, true, false, tc);
    clades::findClusterIds(table, tc, chosen, ids);
    for (std::size_t v = 1; v < expected.size(); ++v)
      if (ids[v] >= 0) expected[v] = table.total(ids[v]);
  }
  table = clades::CladeTable{};
  clades::CladeAnnotation a =
      clades::annotateClades(chosen, sample, runs, nRun, true, threads, &expected);
  return Rcpp::List::create(Rcpp::Named("tree") = best.tree + 1,
                            Rcpp::Named("log_credibility") = best.logCredibility,
                            Rcpp::Named("annotations") = annotationList(a));
}
