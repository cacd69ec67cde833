#include "phylo/clades_phylo.h"

#include "clades/clade_annotation.h"
#include "clades/clade_credibility.h"
#include "clades/clade_table.h"
#include "clades/majority_tree.h"
#include "clades/tree_rounds.h"
#include "clades/witnessed_table.h"
#include "entry/caller_errors.h"
#include "phylo/phylo_reader.h"
#include "phylo/phylo_writer.h"
#include "platform/platform.h"
#include "platform/threads.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using rooted::EdgeList;

using phylo::checkCladeTips;
using phylo::checkThreads;

// 0-based runs, after checking that they number 1..R with none empty;
// returns R.
int readRuns(Rcpp::IntegerVector const& run, std::size_t nTrees, char const* caller,
             std::vector<int>& out) {
  if (static_cast<std::size_t>(run.size()) != nTrees)
    Rcpp::stop("%s: %d run number(s) for %d tree(s)", caller, static_cast<int>(run.size()),
               static_cast<int>(nTrees));
  int nRun = 0;
  out.resize(nTrees);
  for (std::size_t k = 0; k < nTrees; ++k) {
    if (run[k] == NA_INTEGER || run[k] < 1 || run[k] > static_cast<int>(nTrees))
      Rcpp::stop("%s: tree %d: run number %d is not between 1 and the number of trees",
                 caller, static_cast<int>(k + 1), run[k]);
    out[k] = run[k] - 1;
    nRun = std::max(nRun, run[k]);
  }
  std::vector<char> seen(nRun, 0);
  for (int r : out) seen[r] = 1;
  for (int r = 0; r < nRun; ++r)
    if (!seen[r]) Rcpp::stop("%s: run %d has no trees", caller, r + 1);
  return nRun;
}

// The values of `s` at the nodes node[0], node[1], ...
Rcpp::NumericVector spreadPart(std::vector<clades::Spread> const& s, double clades::Spread::*part,
                               std::vector<int> const& node) {
  Rcpp::NumericVector out(node.size());
  for (std::size_t i = 0; i < node.size(); ++i) out[i] = s[node[i]].*part;
  return out;
}

// The annotations as R columns, row i describing node node[i].
Rcpp::List annotationList(clades::CladeAnnotation const& a, std::vector<int> const& node) {
  const int rows = static_cast<int>(node.size());
  Rcpp::IntegerMatrix count(rows, a.nRun);
  for (int i = 0; i < rows; ++i)
    for (int r = 0; r < a.nRun; ++r)
      count(i, r) = a.count[static_cast<std::size_t>(node[i]) * a.nRun + r];
  using clades::Spread;
  Rcpp::List out = Rcpp::List::create(
      Rcpp::Named("count") = count,
      Rcpp::Named("length_mean") = spreadPart(a.length, &Spread::mean, node),
      Rcpp::Named("length_median") = spreadPart(a.length, &Spread::median, node),
      Rcpp::Named("length_hpd_low") = spreadPart(a.length, &Spread::low, node),
      Rcpp::Named("length_hpd_high") = spreadPart(a.length, &Spread::high, node));
  if (a.heights) {
    Rcpp::NumericVector ca(rows);
    for (int i = 0; i < rows; ++i) ca[i] = a.heightCa[node[i]];
    out["height_mean"] = spreadPart(a.height, &Spread::mean, node);
    out["height_median"] = spreadPart(a.height, &Spread::median, node);
    out["height_hpd_low"] = spreadPart(a.height, &Spread::low, node);
    out["height_hpd_high"] = spreadPart(a.height, &Spread::high, node);
    out["height_ca"] = ca;
  }
  return out;
}

// buildCladeTable's table (without sums) of rooted trees on `threads`
// threads, and each tree's clusters by their ids in it: each round's trees
// split into consecutive stretches, each counted into a table of its own and
// merged in tree order, which gives the same table, the stretch's ids then
// renumbered as they were merged.
clades::CladeTable cladeTableWithIds(phylo::TreeSet const& set, std::vector<int> const& runs,
                                     int nRun, int threads, clades::TreeClades& treeClades) {
  std::vector<EdgeList> const& trees = set.trees;
  const int nThreads = platform::threadCount(threads);
  const int nTrees = static_cast<int>(trees.size());
  const int nTip = set.nTip();
  clades::CladeTable table = clades::emptyCladeTable(nTip, nRun, true, false);
  struct Stretch {
    int first = -1;  // -1: none this round
    clades::CladeTable table;
    std::vector<int> ids;         // its trees' inner nodes, by the stretch's ids
    std::vector<std::size_t> end;  // where each tree's end in ids
  };
  std::vector<Stretch> part(nThreads);
  std::vector<int> idOf;
  // every tip once in each tree: the other rows enter inner nodes
  auto innerRows = [&](int from, int to) {
    std::size_t rows = 0;
    for (int k = from; k < to; ++k) rows += static_cast<std::size_t>(std::max(0, set.rows(k) - nTip));
    return rows;
  };
  treeClades.ids.reserve(innerRows(0, nTrees));
  platform::populatePages(treeClades.ids.data(), treeClades.ids.capacity() * sizeof(int));
  treeClades.start.reserve(static_cast<std::size_t>(nTrees) + 1);
  auto round = [&](int from, int to) {
    for (Stretch& s : part) s.first = -1;
    clades::splitRound(from, to, nThreads, [&](int t, int first, int last) {
      Stretch& s = part[t];
      s.first = first;
      s.table = clades::emptyCladeTable(nTip, nRun, true, false);
      s.ids.clear();
      s.ids.reserve(innerRows(first, last));
      s.end.clear();
      clades::CladeScratch scratch;
      EdgeList fromR;
      for (int k = first; k < last; ++k) {
        phylo::prefetchRows(set, k + 1, false);
        EdgeList const& tree = phylo::rowsOf(set, k, fromR, false);
        clades::addTree(s.table, tree, runs[k], k - first, true, scratch);
        for (int r = 0; r < tree.rows(); ++r)
          if (tree.child[r] > nTip) s.ids.push_back(scratch.ids[tree.child[r]]);
        s.end.push_back(s.ids.size());
      }
    });
  };
  auto merge = [&](int, int) {
    for (Stretch& s : part) {
      if (s.first < 0) continue;
      clades::mergeCladeTables(table, s.table, s.first, &idOf);
      const std::size_t base = treeClades.ids.size();
      for (int id : s.ids) treeClades.ids.push_back(idOf[id]);
      for (std::size_t e : s.end) treeClades.start.push_back(base + e);
      s.table = clades::CladeTable{};
    }
  };
  clades::inRounds(nTrees, 4096 * nThreads, set.rows(0), round, merge);
  return table;
}

// annotateStretch over the trees of a set, each read where R holds it when
// it can be (ReadOptions::leaveRowsInR) into a scratch tree of its thread.
void annotateSet(clades::AnnotationTally& tally, std::vector<clades::AnnotationPart>& parts,
                 phylo::TreeSet const& set, int const* run,
                 clades::KnownClades const* known = nullptr) {
  std::vector<EdgeList> fromR(parts.size());
  const int nTrees = static_cast<int>(set.trees.size());
  clades::annotateStretch(tally, parts, nTrees, [&](int k, int t) -> EdgeList const& {
    phylo::prefetchRows(set, k + 1, tally.lengths);
    return phylo::rowsOf(set, k, fromR[t], tally.lengths);
  }, run, known);
}

// Nodes 1..nNode of a tree.
std::vector<int> everyNode(EdgeList const& tree) {
  std::vector<int> node(tree.nNode);
  for (int v = 1; v <= tree.nNode; ++v) node[v - 1] = v;
  return node;
}

// Support of each inner node nTip + 1.. of an annotated tree.
std::vector<double> supportOf(clades::CladeAnnotation const& a, EdgeList const& tree,
                              int nTrees) {
  std::vector<double> out;
  for (int v = tree.nTip + 1; v <= tree.nNode; ++v) {
    long total = 0;
    for (int r = 0; r < a.nRun; ++r) total += a.count[static_cast<std::size_t>(v) * a.nRun + r];
    out.push_back(static_cast<double>(total) / nTrees);
  }
  return out;
}

// The target's tips numbered as the sample's labels: number[t] for its tip t.
std::vector<int> sampleNumbers(Rcpp::CharacterVector const& own,
                               Rcpp::CharacterVector const& sample, char const* caller) {
  std::unordered_map<std::string, int> index;
  for (R_xlen_t i = 0; i < sample.size(); ++i)
    index.emplace(Rf_translateCharUTF8(sample[i]), static_cast<int>(i + 1));
  std::vector<int> number(own.size() + 1, 0);
  std::vector<char> seen(sample.size() + 1, 0);
  bool sound = own.size() == sample.size();
  for (R_xlen_t t = 0; sound && t < own.size(); ++t) {
    auto at = index.find(Rf_translateCharUTF8(own[t]));
    sound = at != index.end() && !seen[at->second];
    if (sound) seen[number[t + 1] = at->second] = 1;
  }
  if (!sound)
    Rcpp::stop("%s: tree must carry the tip labels of the sample trees, each once", caller);
  return number;
}

// Rows of checked trees that a pass over a list of phylo holds at once:
// 4 Mi (32 MB), or the option Palvetra.batch_rows when it is a whole
// number of 1 or more (small batches test the passes' seams).
std::size_t batchRows() {
  SEXP option = Rf_GetOption1(Rf_install("Palvetra.batch_rows"));
  const double rows = Rf_length(option) == 1 && (TYPEOF(option) == REALSXP || TYPEOF(option) == INTSXP)
                          ? Rf_asReal(option)
                          : NA_REAL;
  if (rows >= 1 && rows <= 1e15) return static_cast<std::size_t>(rows);
  return std::size_t{1} << 22;
}

// One pass over a list of phylo in batches, the roots taken as `flag` says
// (TRUE, FALSE, or NA: as ape calls every tree rooted). With NA the pass
// starts as the first tree is rooted, and is made again unrooted should a
// later tree not be. begin(set, asRooted) runs on the first batch (it has
// the sample's labels) before batch(set, first) runs on each. Returns the
// roots as taken.
template <class Begin, class Batch>
bool passRooted(SEXP trees, int flag, char const* who, phylo::ReadOptions const& options,
                Begin&& begin, Batch&& batch) {
  for (int pass = 0;; ++pass) {
    bool started = false, overturned = false, asRooted = false;
    std::size_t firstUnrooted = 0;
    phylo::readPhyloBatches(trees, who, options, batchRows(), [&](phylo::TreeSet& set,
                                                                  std::size_t first) {
      for (std::size_t k = 0; k < set.declaredRooted.size() && firstUnrooted == 0; ++k)
        if (!set.declaredRooted[k]) firstUnrooted = first + k + 1;
      if (!started) {
        asRooted = pass > 0 ? false
                   : flag == NA_LOGICAL ? set.declaredRooted.empty() || set.declaredRooted[0]
                                        : flag != 0;
        begin(static_cast<phylo::TreeSet const&>(set), asRooted);
        started = true;
      }
      overturned = overturned || (flag == NA_LOGICAL && asRooted && firstUnrooted != 0);
      if (!overturned) batch(set, first);
    });
    if (!overturned) {
      phylo::useRoots(flag, firstUnrooted, who);  // its warning for TRUE
      return asRooted;
    }
  }
}

// The clade table (no sums) of a list of phylo read batch by batch, tree k
// counted in run runs[k], keeping only the trees that witness its clusters.
// With `lengths`, the trees are read as `options` say and *lengths tells
// whether they came with lengths.
clades::WitnessedTable streamTable(SEXP trees, std::vector<int> const& runs, int nRun, int flag,
                                   char const* who, Rcpp::CharacterVector& labels,
                                   phylo::ReadOptions const& options = phylo::ReadOptions{},
                                   bool* lengths = nullptr) {
  clades::WitnessedTable counted;
  passRooted(
      trees, flag, who, options,
      [&](phylo::TreeSet const& set, bool asRooted) {
        checkCladeTips(set.nTip(), asRooted, who);
        labels = set.labels;
        if (lengths) *lengths = set.lengths;
        counted = clades::WitnessedTable{};
        counted.table = clades::emptyCladeTable(set.nTip(), nRun, asRooted, false);
      },
      [&](phylo::TreeSet& set, std::size_t first) {
        entry::asCaller(who, [&] {
          const std::vector<int> run(runs.begin() + static_cast<std::ptrdiff_t>(first),
                                     runs.begin() + static_cast<std::ptrdiff_t>(first + set.trees.size()));
          const clades::CladeTable stretch = clades::buildCladeTable(
              set.trees, run, nRun, counted.table.rooted, false);
          clades::mergeStretch(counted, stretch, set.trees);
          return 0;
        });
      });
  return counted;
}

}  // namespace

void phylo::checkThreads(int threads, char const* caller) {
  if (threads == NA_INTEGER || threads < 0)
    Rcpp::stop("%s: the thread count must be 0 (OpenMP's choice) or more", caller);
}

void phylo::checkCladeTips(int nTip, bool rooted, char const* caller) {
  if (nTip < 2) Rcpp::stop("%s: the trees need at least two tips", caller);
  if (!rooted && nTip < 3) Rcpp::stop("%s: splits need at least three tips", caller);
}

bool phylo::keepsHeights(std::string const& heights) {
  const bool keep = heights == "keep";
  if (!keep && heights != "ca" && heights != "mean" && heights != "median")
    Rcpp::stop("Internal error: no node heights \"%s\"", heights);
  return keep;
}

Rcpp::List cladeCountsPhyloCpp(SEXP trees, Rcpp::IntegerVector run, SEXP rooted,
                               std::string caller) {
  char const* who = caller.c_str();
  std::vector<int> runs;
  const int nRun = readRuns(run, static_cast<std::size_t>(Rf_xlength(trees)), who, runs);
  Rcpp::CharacterVector labels;
  const clades::WitnessedTable counted =
      streamTable(trees, runs, nRun, Rf_asLogical(rooted), who, labels);
  return entry::asCaller(who, [&] { return phylo::cladeCountsOf(counted.table, counted.witnesses); });
}

namespace {

// Every listed split comes back as one character per tip, with its tips
// listed first: a table of many splits on many tips (long caterpillars)
// is refused before it exhausts the machine.
void checkPatternMemory(clades::CladeTable const& table, std::vector<int> const& listed) {
  double tipCells = 0;
  for (int c : listed) tipCells += table.size[c];
  const double bytes = tipCells * sizeof(int) +
                       static_cast<double>(listed.size()) * (table.nTip + 64.0);
  const double available = platform::availableMemory();
  if (bytes <= available) return;
  char text[256];
  std::snprintf(text, sizeof text,
                "splits: the table of %zu splits on %d tips would need about %.1f GB (one "
                "character per tip for each split), more than the %.1f GB available",
                listed.size(), table.nTip, bytes / 1e9, available / 1e9);
  throw std::runtime_error(text);
}

}  // namespace

Rcpp::List phylo::cladeCountsOf(clades::CladeTable const& table,
                                std::vector<rooted::EdgeList> const& trees) {
  const int nTip = table.nTip;
  const int nRun = table.nRun;
  const bool asRooted = table.rooted;
  {
    const int largest = asRooted ? nTip - 1 : nTip - 2;
    std::vector<int> listed;
    std::vector<int> total(table.clusters());
    for (int c = 0; c < table.clusters(); ++c) {
      total[c] = table.total(c);
      if (table.size[c] >= 2 && table.size[c] <= largest) listed.push_back(c);
    }
    std::stable_sort(listed.begin(), listed.end(),
                     [&](int a, int b) { return total[a] > total[b]; });
    checkPatternMemory(table, listed);
    std::vector<int> tips;
    std::vector<std::size_t> start;
    clades::cladeTips(table, trees, listed, tips, start);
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
                              Rcpp::Named("rooted") = asRooted);
  }
}

namespace {

// The majority tree of a table counted as one run, the tips of its
// clusters read from the trees its witnesses number, with the support of
// each inner node.
EdgeList majorityEdges(clades::CladeTable const& table, std::vector<EdgeList> const& witnesses,
                       double p, std::vector<double>& support) {
  clades::MajorityTree major = clades::majorityTree(table, witnesses, p);
  EdgeList result;
  result.nTip = table.nTip;
  result.root = table.nTip + 1;
  result.nNode = table.nTip + static_cast<int>(major.count.size());
  result.parent = std::move(major.parent);
  result.child = std::move(major.child);
  support.clear();
  for (int c : major.count) support.push_back(static_cast<double>(c) / table.trees());
  return result;
}

}  // namespace

EdgeList phylo::majorityEdgesOf(clades::CladeTable const& table,
                                std::vector<EdgeList> const& witnesses, double p,
                                std::vector<double>& support, char const* who) {
  return entry::asCaller(who, [&] { return majorityEdges(table, witnesses, p, support); });
}

Rcpp::List phylo::majorityOfTable(clades::CladeTable const& table,
                                  std::vector<EdgeList> const& witnesses,
                                  Rcpp::CharacterVector const& labels, double p,
                                  char const* who) {
  std::vector<double> support;
  const EdgeList result = majorityEdgesOf(table, witnesses, p, support, who);
  return phylo::phyloObject(result, labels, support, phylo::ElementOrder::labelsFirst, nullptr);
}

Rcpp::List majorityPhyloCpp(SEXP trees, double p, SEXP rooted, std::string lengths,
                            std::string caller) {
  char const* who = caller.c_str();
  if (!(p >= 0.5 && p <= 1)) Rcpp::stop("%s: p must be a number between 0.5 and 1", who);
  const std::vector<int> runs(static_cast<std::size_t>(Rf_xlength(trees)), 0);
  Rcpp::CharacterVector labels;
  phylo::ReadOptions options;
  options.lengthsIfAll = lengths != "none";
  bool withLengths = false;
  clades::WitnessedTable counted =
      streamTable(trees, runs, 1, Rf_asLogical(rooted), who, labels, options, &withLengths);
  if (lengths == "none") return phylo::majorityOfTable(counted.table, counted.witnesses, labels, p, who);
  std::vector<double> support, rowLength;
  const EdgeList result =
      phylo::majorityEdgesOf(counted.table, counted.witnesses, p, support, who);
  const bool asRooted = counted.table.rooted;
  if (withLengths) {
    // Lengths come from every tree holding a kept cluster: a second pass
    // gathers them for the majority tree's clusters only, the trees read
    // where R holds them.
    counted = clades::WitnessedTable{};
    options.leaveRowsInR = true;
    clades::AnnotationTally tally;
    std::vector<clades::AnnotationPart> parts;
    phylo::readPhyloBatches(trees, who, options, batchRows(), [&](phylo::TreeSet& set,
                                                                  std::size_t first) {
      entry::asCaller(who, [&] {
        if (parts.empty()) {
          tally = clades::startAnnotation(result, 1, asRooted, set.lengths);
          parts.assign(1, clades::annotationPart(tally));
        }
        annotateSet(tally, parts, set, runs.data() + first);
        return 0;
      });
    });
    parts.clear();
    const clades::CladeAnnotation a =
        entry::asCaller(who, [&] { return clades::finishAnnotation(tally, 1); });
    rowLength = clades::rowLengths(a, result, asRooted, lengths == "median");
  }
  return phylo::phyloObject(result, labels, support, phylo::ElementOrder::labelsFirst,
                            rowLength.empty() ? nullptr : &rowLength);
}

Rcpp::List annotatePhyloCpp(SEXP tree, SEXP trees, Rcpp::IntegerVector run, SEXP rooted,
                            std::string caller, int threads) {
  char const* who = caller.c_str();
  checkThreads(threads, who);
  phylo::ReadOptions options;
  options.lengthsIfAll = true;
  options.leaveRowsInR = true;
  std::vector<int> runs;
  const int nRun = readRuns(run, static_cast<std::size_t>(Rf_xlength(trees)), who, runs);
  // The trees are read and annotated batch by batch: only the values of the
  // target's clusters are kept.
  phylo::AnnotationTarget target;
  clades::AnnotationTally tally;
  std::vector<clades::AnnotationPart> parts;
  const bool asRooted = passRooted(
      trees, Rf_asLogical(rooted), who, options,
      [&](phylo::TreeSet const& set, bool roots) {
        checkCladeTips(set.nTip(), roots, who);
        target = phylo::annotationTarget(tree, set.labels, who);
        tally = clades::startAnnotation(target.edges, nRun, roots, set.lengths);
        parts.assign(platform::threadCount(threads), clades::annotationPart(tally));
      },
      [&](phylo::TreeSet& set, std::size_t first) {
        entry::asCaller(who, [&] {
          annotateSet(tally, parts, set, runs.data() + first);
          return 0;
        });
      });
  parts.clear();
  const clades::CladeAnnotation a =
      entry::asCaller(who, [&] { return clades::finishAnnotation(tally, threads); });
  return phylo::annotationOfTarget(tree, target, a, asRooted);
}

phylo::AnnotationTarget phylo::annotationTarget(SEXP tree, Rcpp::CharacterVector const& labels,
                                                char const* who) {
  AnnotationTarget out;
  out.own = phylo::readOwnTree(tree, who, "tree", phylo::ReadOptions{});
  out.edges = out.own.trees.front();
  out.number = sampleNumbers(out.own.labels, labels, who);
  const int nTip = static_cast<int>(labels.size());
  for (int& c : out.edges.child)
    if (c <= nTip) c = out.number[c];
  return out;
}

Rcpp::List phylo::annotationOfTarget(SEXP tree, AnnotationTarget const& target,
                                     clades::CladeAnnotation const& a, bool asRooted) {
  // Row v describes the target's own node v: its tip t is the sample's
  // tip number[t].
  const int nTip = target.edges.nTip;
  std::vector<int> node = everyNode(target.edges);
  for (int t = 1; t <= nTip; ++t) node[t - 1] = target.number[t];
  Rcpp::List out = annotationList(a, node);
  out["rooted"] = asRooted;
  out["lengths"] = a.lengths;
  SEXP edge = Rcpp::List(tree)["edge"];
  EdgeList const& own = target.own.trees.front();
  if (own.rows() != Rf_nrows(edge))
    out["tree"] = phylo::phyloObject(own, target.own.labels, supportOf(a, target.edges, a.trees),
                                     phylo::ElementOrder::countFirst);
  return out;
}

Rcpp::List mccPhyloCpp(SEXP trees, Rcpp::IntegerVector run, std::string heights,
                       std::string caller, int threads) {
  char const* who = caller.c_str();
  checkThreads(threads, who);
  phylo::keepsHeights(heights);
  phylo::ReadOptions options;
  options.lengthsIfAll = true;
  // both passes read the trees from R where they can
  options.leaveRowsInR = true;
  phylo::TreeSet set = phylo::readPhyloTrees(trees, who, options);
  std::vector<int> runs;
  const int nRun = readRuns(run, set.trees.size(), who, runs);
  return phylo::mccOf(set, runs, nRun, heights, who, threads);
}

Rcpp::List phylo::mccOf(TreeSet const& set, std::vector<int> const& runs, int nRun,
                        std::string const& heights, char const* who, int threads) {
  checkThreads(threads, who);
  const bool keep = phylo::keepsHeights(heights);
  const int nTip = set.nTip();
  checkCladeTips(nTip, true, who);
  if (!keep && !set.lengths)
    Rcpp::stop("%s: heights = \"%s\" needs edge lengths on every tree", who, heights);
  clades::CladeCredibility best;
  EdgeList chosen;
  clades::CladeAnnotation a = entry::asCaller(who, [&] {
    clades::TreeClades treeClades;
    clades::CladeTable table = cladeTableWithIds(set, runs, nRun, threads, treeClades);
    best = clades::maxCladeCredibility(table, treeClades);
    // The chosen tree's counts size its values; the whole table goes
    // before the annotation pass fills its own, which finds each tree's
    // clusters by the ids the count gave them.
    EdgeList fromR;
    chosen = phylo::rowsOf(set, best.tree, fromR);
    const std::vector<int> expected = phylo::expectedCounts(table, chosen);
    const clades::KnownClades known{&treeClades, best.tree, table.clusters()};
    table = clades::CladeTable{};
    clades::AnnotationTally tally =
        clades::startAnnotation(chosen, nRun, true, set.lengths, &expected);
    std::vector<clades::AnnotationPart> parts(platform::threadCount(threads),
                                              clades::annotationPart(tally));
    annotateSet(tally, parts, set, runs.data(), &known);
    parts.clear();
    return clades::finishAnnotation(tally, threads);
  });
  return mccOfChosen(chosen, set.labels, a, best, heights);
}

std::vector<int> phylo::expectedCounts(clades::CladeTable const& table, EdgeList const& chosen) {
  std::vector<int> expected(static_cast<std::size_t>(chosen.nNode) + 1, 0);
  clades::TreeClusters tc;
  std::vector<int> ids;
  clades::readTreeClusters(chosen, table.tipKey, true, false, tc);
  clades::findClusterIds(table, tc, chosen, ids);
  for (std::size_t v = 1; v < expected.size(); ++v)
    if (ids[v] >= 0) expected[v] = table.total(ids[v]);
  return expected;
}

Rcpp::List phylo::mccOfChosen(EdgeList const& chosen, Rcpp::CharacterVector const& labels,
                              clades::CladeAnnotation const& a,
                              clades::CladeCredibility const& best, std::string const& heights) {
  std::vector<double> length = chosen.length;
  if (heights != "keep") {
    std::vector<double> const* height = &a.heightCa;
    std::vector<double> h;
    if (heights != "ca") {
      for (clades::Spread const& s : a.height) h.push_back(heights == "mean" ? s.mean : s.median);
      height = &h;
    }
    for (int r = 0; r < chosen.rows(); ++r)
      length[r] = (*height)[chosen.parent[r]] - (*height)[chosen.child[r]];
  }
  Rcpp::List phylo = phylo::phyloObject(chosen, labels, supportOf(a, chosen, a.trees),
                                        phylo::ElementOrder::countFirst,
                                        length.empty() ? nullptr : &length);
  return Rcpp::List::create(Rcpp::Named("tree") = phylo,
                            Rcpp::Named("sample_tree") = best.tree + 1,
                            Rcpp::Named("log_credibility") = best.logCredibility,
                            Rcpp::Named("annotations") = annotationList(a, everyNode(chosen)));
}

namespace {

Rcpp::List tableColumns(clades::CladeTable const& table) {
  std::vector<int> witness;
  for (clades::Witness const& w : table.witness) witness.push_back(w.tree + 1);
  return Rcpp::List::create(Rcpp::Named("size") = Rcpp::wrap(table.size),
                            Rcpp::Named("count") = Rcpp::wrap(table.count),
                            Rcpp::Named("witness") = Rcpp::wrap(witness),
                            Rcpp::Named("length") = Rcpp::wrap(table.lengthSum),
                            Rcpp::Named("height") = Rcpp::wrap(table.heightSum));
}

}  // namespace

Rcpp::List cladeTableStretchesCpp(SEXP trees, int cut) {
  phylo::ReadOptions options;
  options.lengthsIfAll = true;
  phylo::TreeSet set = phylo::readPhyloTrees(trees, "cladeTableStretchesCpp", options);
  const int nTrees = static_cast<int>(set.trees.size());
  if (cut < 1 || cut > nTrees) Rcpp::stop("cladeTableStretchesCpp: cut out of range");
  const std::vector<int> runs(nTrees, 0);
  clades::CladeTable whole = clades::buildCladeTable(set.trees, runs, 1, true);
  clades::CladeTable parts[2];
  clades::CladeScratch scratch;
  for (int part = 0; part < 2; ++part) {
    parts[part] = clades::emptyCladeTable(set.nTip(), 1, true, set.lengths);
    const int from = part == 0 ? 0 : cut - 1, to = part == 0 ? cut - 1 : nTrees;
    for (int k = from; k < to; ++k)
      clades::addTree(parts[part], set.trees[k], 0, k - from, true, scratch);
  }
  clades::mergeCladeTables(parts[0], parts[1], cut - 1);
  return Rcpp::List::create(Rcpp::Named("whole") = tableColumns(whole),
                            Rcpp::Named("merged") = tableColumns(parts[0]));
}
