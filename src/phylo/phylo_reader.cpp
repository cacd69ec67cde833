#include "phylo/phylo_reader.h"

#include "entry/caller_errors.h"
#include "entry/interrupt_poll.h"
#include "platform/platform.h"
#include "tree/edge_order.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace phylo {

namespace {

struct Context {
  char const* caller;
  int tree;  // 1-based
};

// "<caller>: tree <k> <words>", for what is wrong with the tree as a whole.
[[noreturn]] void rejectTree(Context const& at, std::string const& words) {
  Rcpp::stop("%s: tree %d %s", at.caller, at.tree, words);
}

// "<caller>: tree <k>: <problem>".
[[noreturn]] void reject(Context const& at, std::string const& problem) {
  Rcpp::stop("%s: tree %d: %s", at.caller, at.tree, problem);
}

// A number as R's format() prints it by default.
std::string numberText(double value) {
  if (ISNA(value)) return "NA";
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", value);
  return text;
}

// A named element of an R list, or R_NilValue.
SEXP element(SEXP list, char const* name) {
  SEXP names = Rf_getAttrib(list, R_NamesSymbol);
  if (TYPEOF(names) != STRSXP) return R_NilValue;
  const R_xlen_t n = Rf_xlength(list);
  for (R_xlen_t i = 0; i < n && i < Rf_xlength(names); ++i)
    if (std::strcmp(CHAR(STRING_ELT(names, i)), name) == 0) return VECTOR_ELT(list, i);
  return R_NilValue;
}

// The elements of a phylo that the gate reads, each as element() finds it,
// from one walk over the names.
struct PhyloParts {
  SEXP tipLabel = R_NilValue, edge = R_NilValue, edgeLength = R_NilValue,
       rootEdge = R_NilValue;
};

PhyloParts partsOf(SEXP list) {
  PhyloParts parts;
  SEXP names = Rf_getAttrib(list, R_NamesSymbol);
  if (TYPEOF(names) != STRSXP) return parts;
  const R_xlen_t n = std::min(Rf_xlength(list), Rf_xlength(names));
  SEXP const* name = STRING_PTR_RO(names);
  auto take = [&](SEXP& part, R_xlen_t i) {
    if (part == R_NilValue) part = VECTOR_ELT(list, i);
  };
  for (R_xlen_t i = 0; i < n; ++i) {
    char const* text = CHAR(name[i]);
    if (std::strcmp(text, "edge") == 0)
      take(parts.edge, i);
    else if (std::strcmp(text, "tip.label") == 0)
      take(parts.tipLabel, i);
    else if (std::strcmp(text, "edge.length") == 0)
      take(parts.edgeLength, i);
    else if (std::strcmp(text, "root.edge") == 0)
      take(parts.rootEdge, i);
  }
  return parts;
}

std::string labelText(SEXP label) { return Rf_translateCharUTF8(label); }

// The shared labels by their CHARSXP (R keeps one per distinct string and
// encoding) and, for labels of another encoding, by their UTF-8 text.
struct LabelIndex {
  std::unordered_map<SEXP, int> byPointer;
  std::unordered_map<std::string, int> byText;

  // Tip number of a label, or 0.
  int find(SEXP label) {
    auto p = byPointer.find(label);
    if (p != byPointer.end()) return p->second;
    auto t = byText.find(labelText(label));
    if (t == byText.end()) return 0;
    byPointer.emplace(label, t->second);
    return t->second;
  }
};

// Stops unless the labels are character strings without NA.
void checkLabelVector(SEXP labels, Context const& at) {
  if (labels == R_NilValue) rejectTree(at, "has no tip labels");
  if (TYPEOF(labels) != STRSXP)
    reject(at, std::string("its tip labels are not character strings but ") +
                   Rf_type2char(TYPEOF(labels)));
  SEXP const* label = STRING_PTR_RO(labels);
  for (R_xlen_t i = 0; i < XLENGTH(labels); ++i)
    if (label[i] == NA_STRING) reject(at, "tip label " + std::to_string(i + 1) + " is NA");
}

LabelIndex indexLabels(SEXP labels, Context const& at, bool shared) {
  LabelIndex index;
  const R_xlen_t n = XLENGTH(labels);
  index.byText.reserve(n);
  for (R_xlen_t i = 0; i < n; ++i) {
    SEXP label = STRING_ELT(labels, i);
    if (!index.byText.emplace(labelText(label), static_cast<int>(i + 1)).second) {
      if (shared)
        Rcpp::stop("%s: the shared tip labels (\"TipLabel\") hold \"%s\" more than once",
                   at.caller, labelText(label));
      rejectTree(at, "has the tip label \"" + labelText(label) + "\" more than once");
    }
    index.byPointer.emplace(label, static_cast<int>(i + 1));
  }
  return index;
}

bool sameLabels(SEXP labels, SEXP reference) {
  if (labels == reference) return true;
  const R_xlen_t n = XLENGTH(reference);
  if (XLENGTH(labels) != n) return false;
  SEXP const* own = STRING_PTR_RO(labels);
  return std::equal(own, own + n, STRING_PTR_RO(reference));
}

// The tip number of each of the tree's own labels in the shared order
// (number[t] for its tip t), or a stop naming a label that is repeated,
// missing or extra, in that order of precedence.
std::vector<int> matchLabels(SEXP labels, SEXP reference, LabelIndex& index,
                             Context const& at) {
  const int n = static_cast<int>(XLENGTH(reference));
  const int own = static_cast<int>(XLENGTH(labels));
  std::vector<int> number(static_cast<std::size_t>(own) + 1, 0);
  std::vector<char> seen(static_cast<std::size_t>(n) + 1, 0);
  bool sound = own == n;
  SEXP const* label = STRING_PTR_RO(labels);
  for (int t = 1; t <= own; ++t) {
    const int k = index.find(label[t - 1]);
    number[t] = k;
    if (k == 0 || seen[k]) sound = false;
    if (k > 0) seen[k] = 1;
  }
  if (sound) return number;
  std::unordered_map<std::string, int> ownText;
  for (int t = 1; t <= own; ++t)
    if (!ownText.emplace(labelText(STRING_ELT(labels, t - 1)), t).second)
      rejectTree(at, "has the tip label \"" + labelText(STRING_ELT(labels, t - 1)) +
                         "\" more than once");
  for (int k = 1; k <= n; ++k)
    if (!seen[k])
      rejectTree(at, "lacks the tip label \"" + labelText(STRING_ELT(reference, k - 1)) +
                         "\" of tree 1");
  for (int t = 1; t <= own; ++t)
    if (number[t] == 0)
      rejectTree(at, "has the tip label \"" + labelText(STRING_ELT(labels, t - 1)) +
                         "\" that tree 1 lacks");
  reject(at, "its tip labels do not match tree 1's");  // not reached
}

[[noreturn]] void rejectLength(Context const& at, int r, double l) {
  reject(at, "edge length " + std::to_string(r + 1) + " is " + numberText(l) +
                 "; lengths must be finite and 0 or more");
}

// The m lengths of the tree's rows: R's own doubles, read in place, or
// integers converted into `lengths`.
double const* readLengths(SEXP length, int m, Context const& at, std::vector<double>& lengths) {
  if (length == R_NilValue)
    rejectTree(at, "has no edge lengths");
  if ((TYPEOF(length) != REALSXP && TYPEOF(length) != INTSXP) || XLENGTH(length) != m)
    rejectTree(at, "has " + std::to_string(Rf_xlength(length)) + " edge length(s) for " +
                       std::to_string(m) + " edges");
  if (TYPEOF(length) == REALSXP) {
    double const* value = REAL_RO(length);
    // Finite and 0 or more, NaN failing both: one test of all, then the
    // first fault found again.
    bool sound = true;
    for (int r = 0; r < m; ++r) sound &= value[r] >= 0 && value[r] <= DBL_MAX;
    if (!sound)
      for (int r = 0; r < m; ++r)
        if (!std::isfinite(value[r]) || value[r] < 0) rejectLength(at, r, value[r]);
    return value;
  }
  lengths.resize(m);
  for (int r = 0; r < m; ++r) {
    const double l = INTEGER(length)[r] == NA_INTEGER ? NA_REAL : INTEGER(length)[r];
    if (!std::isfinite(l) || l < 0) rejectLength(at, r, l);
    lengths[r] = l;
  }
  return lengths.data();
}

double readRootEdge(SEXP rootEdge, Context const& at) {
  if (rootEdge == R_NilValue) return 0;
  const bool number = (TYPEOF(rootEdge) == REALSXP || TYPEOF(rootEdge) == INTSXP) &&
                      XLENGTH(rootEdge) == 1;
  const double value = !number ? NA_REAL : Rf_asReal(rootEdge);
  if (!std::isfinite(value) || value < 0)
    reject(at, "its root edge is " + (number ? numberText(value) : "not one number") +
                   "; it must be finite and 0 or more");
  return value;
}

int rootDegree(rooted::EdgeList const& tree) {
  int degree = 0;
  for (int p : tree.parent) degree += p == tree.root;
  return degree;
}

// Reading a sample is a walk over objects scattered in R's heap, each read
// waiting for the one before it: the list of a tree, its attributes and
// elements, then theirs. The objects of the trees a few steps ahead are
// asked for in stages, each stage's addresses read from what the stage
// before brought in, so that the waits overlap. Only addresses are formed:
// a prefetch of one that holds nothing readable is ignored by the
// processor, and nothing is read that R has not laid out as given.
struct Lookahead {
  SEXP trees;
  R_xlen_t count;
  std::ptrdiff_t header;  // bytes from a plain vector to its cells

  Lookahead(SEXP list, R_xlen_t n) : trees(list), count(n) {
    // Every plain vector has the same header; a new one shows its size.
    SEXP probe = Rf_allocVector(INTSXP, 1);
    header = reinterpret_cast<char const*>(INTEGER(probe)) - reinterpret_cast<char const*>(probe);
  }

  static void ask(void const* p) { platform::prefetch(p); }

  // A plain list of a few elements (a phylo), else nothing to look into.
  bool smallList(SEXP x) const {
    return TYPEOF(x) == VECSXP && !ALTREP(x) && XLENGTH(x) <= 16;
  }

  // Before reading tree i.
  void before(R_xlen_t i) const {
    constexpr R_xlen_t kList = 12, kElements = 6, kAttributes = 3;
    if (i + kList < count) {
      char const* x = reinterpret_cast<char const*>(VECTOR_ELT(trees, i + kList));
      ask(x);
      ask(x + header);
      ask(x + header + 64);
    }
    if (i + kElements < count) {
      SEXP x = VECTOR_ELT(trees, i + kElements);
      if (smallList(x)) {
        ask(ATTRIB(x));
        for (R_xlen_t k = 0; k < XLENGTH(x); ++k) {
          char const* e = reinterpret_cast<char const*>(VECTOR_ELT(x, k));
          ask(e);
          ask(e + header);
        }
      }
    }
    if (i + kAttributes < count) {
      SEXP x = VECTOR_ELT(trees, i + kAttributes);
      if (smallList(x)) {
        SEXP a = ATTRIB(x);
        if (TYPEOF(a) == LISTSXP) {
          ask(CAR(a));
          ask(CDR(a));
        }
        for (R_xlen_t k = 0; k < XLENGTH(x); ++k) {
          SEXP e = VECTOR_ELT(x, k);
          ask(ATTRIB(e));
          if (TYPEOF(e) == INTSXP || TYPEOF(e) == REALSXP || TYPEOF(e) == STRSXP) {
            char const* data = reinterpret_cast<char const*>(e) + header;
            for (int line = 1; line < 8; ++line) ask(data + 64 * line);
          }
        }
      }
    }
  }
};

// Whether every element that is a list carries an edge.length element.
bool everyTreeHasLengths(SEXP trees) {
  const R_xlen_t count = Rf_xlength(trees);
  const Lookahead ahead(trees, count);
  for (R_xlen_t i = 0; i < count; ++i) {
    ahead.before(i);
    SEXP tree = VECTOR_ELT(trees, i);
    if (TYPEOF(tree) == VECSXP && element(tree, "edge.length") == R_NilValue) return false;
  }
  return true;
}

}  // namespace

void readPhyloBatches(SEXP trees, char const* caller, ReadOptions const& options,
                      std::size_t batchRows,
                      std::function<void(TreeSet& set, std::size_t first)> const& take) {
  TreeSet set;
  // the first tree gives the labels: an empty list has none to read
  if (TYPEOF(trees) != VECSXP || Rf_xlength(trees) == 0)
    Rcpp::stop("%s: give at least one tree as a multiPhylo or a list of phylo objects", caller);
  const R_xlen_t count = Rf_xlength(trees);
  Context at{caller, 1};
  SEXP shared = Rf_getAttrib(trees, Rf_install("TipLabel"));
  auto phyloAt = [&](R_xlen_t i) {
    SEXP tree = VECTOR_ELT(trees, i);
    if (TYPEOF(tree) != VECSXP || !Rf_inherits(tree, "phylo"))
      rejectTree(at, "is not a phylo object");
    return tree;
  };
  auto labelsOf = [&](PhyloParts const& parts) {
    return parts.tipLabel != R_NilValue ? parts.tipLabel : shared;
  };

  SEXP reference = shared != R_NilValue ? shared : labelsOf(partsOf(phyloAt(0)));
  if (shared != R_NilValue && TYPEOF(shared) != STRSXP)
    Rcpp::stop("%s: the shared tip labels (\"TipLabel\") are not character strings", caller);
  checkLabelVector(reference, at);
  set.labels = Rcpp::CharacterVector(reference);
  LabelIndex index = indexLabels(reference, at, shared != R_NilValue);
  const int nTip = set.nTip();

  std::size_t first = 0, rows = 0;
  bool taken = false;
  auto hand = [&](std::size_t next) {
    take(set, first);
    taken = true;
    first = next;
    rows = 0;
    set.trees.clear();
    set.declaredRooted.clear();
    set.rootEdge.clear();
    set.stored.clear();
  };
  set.lengths = options.lengths || (options.lengthsIfAll && everyTreeHasLengths(trees));
  std::vector<int> cells, number, work;
  // Trees of one sample often share their label vector: its check and match
  // are then done once.
  SEXP lastLabels = R_NilValue;
  bool lastIdentity = false;
  std::vector<double> lengths;
  rooted::EdgeCheckScratch scratch;
  entry::InterruptPoll poll;
  const Lookahead ahead(trees, count);
  for (R_xlen_t i = 0; i < count; ++i) {
    ahead.before(i);
    at.tree = static_cast<int>(i + 1);
    SEXP tree = phyloAt(i);
    const PhyloParts parts = partsOf(tree);
    SEXP labels = labelsOf(parts);
    const bool known = labels == lastLabels;
    const bool identity =
        known ? lastIdentity
              : labels == reference || (TYPEOF(labels) == STRSXP && sameLabels(labels, reference));
    if (!identity && !known) checkLabelVector(labels, at);
    rooted::EdgeCheck how;
    how.routine = caller;
    how.treeNumber = at.tree;
    how.labelled = true;
    how.anyRootRow = true;
    how.keepSingles = options.keepSingles;
    SEXP edge = parts.edge;
    if (edge == R_NilValue) rejectTree(at, "has no edge matrix");
    // An integer matrix of two columns is read in place; other matrices
    // are converted (or refused) by readEdgeCells.
    int const* cell;
    int m;
    const bool cellsInR = TYPEOF(edge) == INTSXP && Rf_isMatrix(edge) && Rf_ncols(edge) == 2 &&
                          Rf_nrows(edge) > 0;
    if (cellsInR) {
      cell = INTEGER(edge);
      m = Rf_nrows(edge);
    } else {
      rooted::readEdgeCells(edge, how, cells);
      cell = cells.data();
      m = static_cast<int>(cells.size() / 2);
    }
    double const* length = set.lengths ? readLengths(parts.edgeLength, m, at, lengths) : nullptr;
    how.leaveRows = options.leaveRowsInR && identity && cellsInR &&
                    (!length || TYPEOF(parts.edgeLength) == REALSXP);
    // The tree is checked on its own labels before they are matched.
    const int ownTips = identity ? nTip : static_cast<int>(XLENGTH(labels));
    rooted::EdgeList edges = rooted::checkEdgeRows(cell, m, ownTips, how, length, scratch);
    const bool leftInR = how.leaveRows && scratch.plain && scratch.cladewise;
    if (options.leaveRowsInR)
      set.stored.push_back(leftInR ? StoredRows{cell, length, m} : StoredRows{});
    if (!identity) {
      if (!known) number = matchLabels(labels, reference, index, at);
      for (int& c : edges.child)
        if (c <= nTip) c = number[c];
      edges.nTip = nTip;
    }
    SEXP rootEdge = parts.rootEdge;
    if (options.rootEdges) set.rootEdge.push_back(readRootEdge(rootEdge, at));
    // A tree of the common path has its root's children counted already.
    const int atRoot = scratch.plain ? scratch.degree[edges.root] : rootDegree(edges);
    set.declaredRooted.push_back(rootEdge != R_NilValue || atRoot <= 2);
    if (!options.keepSingles && !(scratch.plain && scratch.cladewise)) {
      const bool collapsed = edges.rows() != m;
      rooted::putCladewise(edges, work);
      // ape's collapse.singles numbers the nodes it keeps afresh
      if (collapsed) rooted::numberInnerNodes(edges);
    }
    lastLabels = labels;
    lastIdentity = identity;
    poll.add(m);
    set.trees.push_back(std::move(edges));
    rows += static_cast<std::size_t>(m);
    if (rows >= batchRows && i + 1 < count) hand(static_cast<std::size_t>(i + 1));
  }
  if (!set.trees.empty() || !taken) hand(static_cast<std::size_t>(count));
}

rooted::EdgeList const& rowsOf(TreeSet const& set, std::size_t k, rooted::EdgeList& scratch,
                               bool lengths) {
  if (!set.inR(k)) return set.trees[k];
  StoredRows const& in = set.stored[k];
  rooted::EdgeList const& sizes = set.trees[k];
  scratch.nTip = sizes.nTip;
  scratch.nNode = sizes.nNode;
  scratch.root = sizes.root;
  scratch.preorder = sizes.preorder;
  scratch.parent.assign(in.cell, in.cell + in.rows);
  scratch.child.assign(in.cell + in.rows, in.cell + 2 * static_cast<std::size_t>(in.rows));
  if (lengths && in.length)
    scratch.length.assign(in.length, in.length + in.rows);
  else
    scratch.length.clear();
  return scratch;
}

void prefetchRows(TreeSet const& set, std::size_t k, bool lengths) {
  if (k >= set.trees.size()) return;
  if (!set.inR(k)) {
    rooted::prefetchTree(set.trees[k], lengths);
    return;
  }
  StoredRows const& in = set.stored[k];
  platform::prefetchAll(in.cell, 2 * static_cast<std::size_t>(in.rows));
  if (lengths && in.length) platform::prefetchAll(in.length, in.rows);
}

TreeSet readPhyloTrees(SEXP trees, char const* caller, ReadOptions const& options) {
  TreeSet out;
  const std::size_t all = std::numeric_limits<std::size_t>::max();
  readPhyloBatches(trees, caller, options, all, [&](TreeSet& set, std::size_t) {
    out = std::move(set);
  });
  return out;
}

namespace {

// Stops unless the inner nodes of the (checked) edge matrix are
// nTip + 1 .. nTip + Nnode, each used.
void checkApeNumbering(SEXP tree, int nTip, char const* caller, char const* name) {
  SEXP edge = element(tree, "edge");
  const R_xlen_t cells = Rf_xlength(edge);
  std::vector<char> used(static_cast<std::size_t>(cells) + 2, 0);
  int inner = 0, largest = nTip;
  for (R_xlen_t i = 0; i < cells; ++i) {
    const int v = TYPEOF(edge) == INTSXP ? INTEGER(edge)[i] : static_cast<int>(REAL(edge)[i]);
    if (v <= nTip || static_cast<std::size_t>(v - nTip) >= used.size() ||
        used[static_cast<std::size_t>(v - nTip)])
      continue;
    used[static_cast<std::size_t>(v - nTip)] = 1;
    ++inner;
    largest = std::max(largest, v);
  }
  SEXP nNode = element(tree, "Nnode");
  const bool stated = Rf_xlength(nNode) == 1 &&
                      ((TYPEOF(nNode) == INTSXP && INTEGER(nNode)[0] == inner) ||
                       (TYPEOF(nNode) == REALSXP && REAL(nNode)[0] == inner));
  if (!stated || largest != nTip + inner)
    Rcpp::stop("%s: %s must number its %d inner nodes %d to %d and give Nnode %d, as ape "
               "numbers them", caller, name, inner, nTip + 1, nTip + inner, inner);
}

}  // namespace

TreeSet readOwnTree(SEXP tree, char const* caller, char const* name,
                    ReadOptions const& options) {
  std::string message;
  try {
    TreeSet set = readPhyloTrees(Rcpp::List::create(tree), caller, options);
    checkApeNumbering(tree, set.nTip(), caller, name);
    return set;
  } catch (Rcpp::exception const& e) {
    message = e.what();
  }
  const std::string own = std::string(caller) + ": tree 1";
  if (message.compare(0, own.size(), own) == 0)
    message = std::string(caller) + ": " + name + message.substr(own.size());
  Rcpp::stop(message);
}

bool useRoots(SEXP rooted, TreeSet const& set, char const* caller) {
  std::size_t first = 0;
  while (first < set.declaredRooted.size() && set.declaredRooted[first]) ++first;
  return useRoots(Rf_asLogical(rooted), first < set.declaredRooted.size() ? first + 1 : 0,
                  caller);
}

bool useRoots(int flag, std::size_t firstUnrooted, char const* caller) {
  const bool all = firstUnrooted == 0;
  const std::size_t first = all ? 0 : firstUnrooted - 1;
  if (flag == NA_LOGICAL) return all;
  if (flag && !all)
    entry::warnSafely(std::string(caller) + ": rooted = TRUE, but tree " +
                      std::to_string(first + 1) +
                      " is unrooted (its root has three or more children and no "
                      "root edge); its root is taken as it is stored");
  return flag != 0;
}

}  // namespace phylo
