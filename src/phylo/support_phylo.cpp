#include "phylo/support_phylo.h"

#include "entry/caller_errors.h"
#include "phylo/phylo_reader.h"
#include "support/transfer_support.h"
#include "tree/cluster_support.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The reference read alone: its own tip order, its own node numbers and
// its single-child nodes kept, so that the labels fit it as it came.
rooted::EdgeList readReference(SEXP tree, char const* caller, Rcpp::CharacterVector& labels) {
  phylo::ReadOptions options;
  options.keepSingles = true;
  phylo::TreeSet set = phylo::readOwnTree(tree, caller, "the reference tree", options);
  labels = set.labels;
  return std::move(set.trees.front());
}

std::string labelText(SEXP label) { return Rf_translateCharUTF8(label); }

// The trees' tip number of each reference tip (number[t] for its tip t),
// or a stop naming a label of the trees the reference lacks or, failing
// that, one of the reference's that the trees lack, as the reader words
// them for a tree.
std::vector<int> matchReferenceTips(Rcpp::CharacterVector const& own,
                                    Rcpp::CharacterVector const& shared, char const* caller) {
  std::unordered_map<std::string, int> index;
  index.reserve(shared.size());
  for (R_xlen_t k = 0; k < shared.size(); ++k)
    index.emplace(labelText(shared[k]), static_cast<int>(k + 1));
  std::vector<int> number(static_cast<std::size_t>(own.size()) + 1, 0);
  std::vector<char> seen(static_cast<std::size_t>(shared.size()) + 1, 0);
  R_xlen_t extra = -1;
  for (R_xlen_t t = 0; t < own.size(); ++t) {
    auto k = index.find(labelText(own[t]));
    if (k == index.end()) {
      if (extra < 0) extra = t;
      continue;
    }
    number[t + 1] = k->second;
    seen[k->second] = 1;
  }
  for (R_xlen_t k = 0; k < shared.size(); ++k)
    if (!seen[k + 1])
      Rcpp::stop("%s: the reference tree lacks the tip label \"%s\" of the trees", caller,
                 labelText(shared[k]));
  if (extra >= 0)
    Rcpp::stop("%s: the reference tree has the tip label \"%s\" that the trees lack", caller,
               labelText(own[extra]));
  return number;
}

// The reference on the trees' tip numbers with its single-child nodes
// folded into their children, which keep their numbers.
rooted::EdgeList collapsedReference(rooted::EdgeList const& kept, std::vector<int> const& number,
                                    char const* caller) {
  const int m = kept.rows();
  std::vector<int> cells(2 * static_cast<std::size_t>(m));
  for (int r = 0; r < m; ++r) {
    cells[r] = kept.parent[r];
    const int c = kept.child[r];
    cells[r + m] = c <= kept.nTip ? number[c] : c;
  }
  rooted::EdgeCheck how;
  how.routine = caller;
  how.treeNumber = 1;
  how.labelled = true;
  how.anyRootRow = true;
  rooted::EdgeCheckScratch scratch;
  return rooted::checkEdgeRows(cells.data(), m, kept.nTip, how, nullptr, scratch);
}

// One label per inner node of the reference as it came, from the values
// of the collapsed tree's nodes (by node number). A single-child node has
// its child's split: the value of the first node below it with two or
// more children, or `tipValue` when its chain ends at a tip. The root and
// the nodes of a single-child chain at the root hold every tip: NA.
std::vector<double> nodeLabels(rooted::EdgeList const& kept, std::vector<double> values,
                               double tipValue) {
  const int n = kept.nTip;
  const int slots = kept.nNode + 1;
  std::vector<int> degree(slots, 0), onlyChild(slots, 0);
  std::vector<char> inner(slots, 0);
  for (int r = 0; r < kept.rows(); ++r) {
    ++degree[kept.parent[r]];
    onlyChild[kept.parent[r]] = kept.child[r];
    inner[kept.parent[r]] = 1;
  }
  values.resize(slots, NA_REAL);
  std::vector<char> done(slots, 0);
  std::vector<int> chain;
  for (int v = n + 1; v < slots; ++v) {
    if (degree[v] != 1 || done[v]) continue;
    chain.clear();
    int w = v;
    while (w > n && degree[w] == 1 && !done[w]) {
      chain.push_back(w);
      w = onlyChild[w];
    }
    const double value = w <= n ? tipValue : values[w];
    for (int u : chain) {
      values[u] = value;
      done[u] = 1;
    }
  }
  int v = kept.root;
  for (;;) {
    values[v] = NA_REAL;
    if (degree[v] != 1 || onlyChild[v] <= n) break;
    v = onlyChild[v];
  }
  int nInner = 0;
  for (int u = n + 1; u < slots; ++u) nInner += inner[u];
  return std::vector<double>(values.begin() + n + 1, values.begin() + n + 1 + nInner);
}

// The user's phylo with its node.label element set (appended when it has
// none), every other element and attribute as it came.
SEXP withNodeLabels(SEXP tree, std::vector<double> const& labels) {
  Rcpp::NumericVector value(labels.begin(), labels.end());
  SEXP names = Rf_getAttrib(tree, R_NamesSymbol);
  const R_xlen_t size = Rf_xlength(tree);
  for (R_xlen_t i = 0; i < size; ++i)
    if (std::strcmp(CHAR(STRING_ELT(names, i)), "node.label") == 0) {
      Rcpp::Shield<SEXP> out(Rf_shallow_duplicate(tree));
      SET_VECTOR_ELT(out, i, value);
      return out;
    }
  Rcpp::Shield<SEXP> out(Rf_allocVector(VECSXP, size + 1));
  Rcpp::Shield<SEXP> outNames(Rf_allocVector(STRSXP, size + 1));
  for (R_xlen_t i = 0; i < size; ++i) {
    SET_VECTOR_ELT(out, i, VECTOR_ELT(tree, i));
    SET_STRING_ELT(outNames, i, STRING_ELT(names, i));
  }
  SET_VECTOR_ELT(out, size, value);
  SET_STRING_ELT(outNames, size, Rf_mkChar("node.label"));
  DUPLICATE_ATTRIB(out, tree);
  Rf_setAttrib(out, R_NamesSymbol, outNames);
  return out;
}

}  // namespace

SEXP supportPhyloCpp(SEXP tree, SEXP trees, std::string measure, std::string caller,
                     int threads, Rcpp::RObject progress) {
  char const* who = caller.c_str();
  if (measure != "transfer" && measure != "split")
    Rcpp::stop("Internal error: no support measure \"%s\"", measure);
  if (!progress.isNULL() && !Rf_isFunction(progress))
    Rcpp::stop("%s: progress must be NULL or a function", who);
  Rcpp::CharacterVector ownLabels;
  readReference(tree, who, ownLabels);
  if (TYPEOF(trees) != VECSXP || Rf_xlength(trees) == 0)
    Rcpp::stop("%s: give at least one tree", who);
  phylo::TreeSet set = phylo::readPhyloTrees(trees, who, phylo::ReadOptions{});
  support::ProgressReport report;
  if (!progress.isNULL()) {
    Rcpp::Function callback(progress);
    report = [callback](double done, double total, double secs) {
      callback(done, total, secs);
    };
  }
  return phylo::supportOfBatches(tree, set.labels, measure, who, threads, report,
                                 [&](phylo::SupportBatch const& take) { take(set.trees); });
}

namespace {

// The reference on the trees' tips, and as it came.
struct References {
  rooted::EdgeList kept, collapsed;
};

References referencesOf(SEXP tree, Rcpp::CharacterVector const& labels, char const* who) {
  Rcpp::CharacterVector ownLabels;
  References out;
  out.kept = readReference(tree, who, ownLabels);
  const int n = static_cast<int>(labels.size());
  if (n < 4) Rcpp::stop("%s: the trees need at least 4 tips, not %d", who, n);
  out.collapsed = collapsedReference(out.kept, matchReferenceTips(ownLabels, labels, who), who);
  return out;
}

}  // namespace

phylo::SupportSums phylo::supportSumsOfBatches(SEXP tree, Rcpp::CharacterVector const& labels,
                                               std::string const& measure, char const* who,
                                               int threads,
                                               support::ProgressReport const& report,
                                               SupportFeed const& feed) {
  const bool transfer = measure == "transfer";
  const rooted::EdgeList reference = referencesOf(tree, labels, who).collapsed;
  // Integer sums over the batches: the same whatever the batches.
  const std::size_t slots = static_cast<std::size_t>(reference.nNode) + 1;
  SupportSums sums;
  sums.indexSum.assign(slots, 0);
  sums.lightSide.assign(slots, 0);
  feed([&](std::vector<rooted::EdgeList> const& batch) {
    if (batch.empty()) return;
    sums.trees += static_cast<std::int64_t>(batch.size());
    if (transfer) {
      const support::TransferTotals totals = entry::asCaller(who, [&] {
        return support::transferIndexTotals(reference, batch, threads, report, who);
      });
      for (std::size_t v = 0; v < slots; ++v) sums.indexSum[v] += totals.indexSum[v];
      sums.lightSide = totals.lightSide;
    } else {
      const std::vector<int> c = rooted::clusterSupport(batch, reference, true);
      sums.count.resize(c.size(), 0);
      for (std::size_t k = 0; k < c.size(); ++k) sums.count[k] += c[k];
    }
  });
  return sums;
}

void phylo::addSupportSums(SupportSums& into, SupportSums const& from) {
  if (into.indexSum.size() < from.indexSum.size()) into.indexSum.resize(from.indexSum.size(), 0);
  for (std::size_t v = 0; v < from.indexSum.size(); ++v) into.indexSum[v] += from.indexSum[v];
  if (from.trees > 0 && !from.lightSide.empty()) into.lightSide = from.lightSide;
  if (into.count.size() < from.count.size()) into.count.resize(from.count.size(), 0);
  for (std::size_t k = 0; k < from.count.size(); ++k) into.count[k] += from.count[k];
  into.trees += from.trees;
}

SEXP phylo::supportOfSums(SEXP tree, Rcpp::CharacterVector const& labels,
                          std::string const& measure, char const* who, SupportSums const& sums) {
  const bool transfer = measure == "transfer";
  const References refs = referencesOf(tree, labels, who);
  rooted::EdgeList const& reference = refs.collapsed;
  const int n = static_cast<int>(labels.size());
  const std::size_t slots = static_cast<std::size_t>(reference.nNode) + 1;
  std::vector<double> values(slots, NA_REAL);
  const double m = static_cast<double>(sums.trees);
  if (transfer) {
    for (int v = n + 1; v <= reference.nNode; ++v) {
      const int p = static_cast<std::size_t>(v) < sums.lightSide.size() ? sums.lightSide[v] : 0;
      if (p >= 2) values[v] = 1.0 - static_cast<double>(sums.indexSum[v]) / (m * (p - 1));
    }
  } else {
    for (int v = n + 1; v <= reference.nNode; ++v)
      if (static_cast<std::size_t>(v - n - 1) < sums.count.size())
        values[v] = static_cast<double>(sums.count[v - n - 1]) / m;
  }
  return withNodeLabels(tree, nodeLabels(refs.kept, std::move(values), transfer ? NA_REAL : 1.0));
}

SEXP phylo::supportOfBatches(SEXP tree, Rcpp::CharacterVector const& labels,
                             std::string const& measure, char const* who, int threads,
                             support::ProgressReport const& report, SupportFeed const& feed) {
  const SupportSums sums = supportSumsOfBatches(tree, labels, measure, who, threads, report, feed);
  return supportOfSums(tree, labels, measure, who, sums);
}
