// The entry of the tree-file reader: the format is told by the first
// token ("#NEXUS" or a Newick tree), the trees are read, and their tips
// numbered in one shared label order where every tree has the same tips.
#include "treefile/tree_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace treefile {

namespace {

TreeCount readNewickTrees(TextCursor& cursor, std::int64_t skip, std::int64_t limit,
                          TreeFileContent& content) {
  TreeCount count;
  for (;;) {
    skipBlanks(cursor);
    if (cursor.atEnd()) {
      count.reachedEnd = true;
      break;
    }
    if (count.seen < skip) {
      skipTreeText(cursor);
    } else {
      if (static_cast<std::int64_t>(content.trees.size()) >= limit) break;
      std::int64_t hint = content.trees.empty()
                              ? 0
                              : static_cast<std::int64_t>(content.trees.back().parent.size());
      content.trees.emplace_back();
      content.trees.back().sizeHint = hint;
      parseNewickTree(cursor, content.pool, nullptr, false, content.trees.back());
    }
    ++count.seen;
  }
  if (count.reachedEnd && count.seen == 0) failAt(cursor, cursor.pos, "a tree");
  return count;
}

bool startsNexus(TextCursor const& cursor) {
  static char const kTag[] = "#NEXUS";
  std::size_t n = sizeof kTag - 1;
  if (cursor.size - cursor.pos < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = cursor.begin[cursor.pos + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kTag[i]) return false;
  }
  return true;
}

// Whether every tree has exactly the distinct labels of `order` as tips;
// fills `position` (by label id, from 1) with their place in it.
bool sameTipsAs(std::vector<std::int32_t> const& order,
                std::vector<ParsedTree> const& trees, std::size_t labelCount,
                std::vector<std::int32_t>& position) {
  position.assign(labelCount, 0);
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::int32_t& slot = position[static_cast<std::size_t>(order[i])];
    if (slot != 0) return false;
    slot = static_cast<std::int32_t>(i + 1);
  }
  std::vector<std::int64_t> stamp(labelCount, -1);
  for (std::size_t j = 0; j < trees.size(); ++j) {
    ParsedTree const& tree = trees[j];
    if (tree.tipLabel.size() != order.size()) return false;
    for (std::int32_t id : tree.tipLabel) {
      std::size_t u = static_cast<std::size_t>(id);
      if (position[u] == 0 || stamp[u] == static_cast<std::int64_t>(j)) return false;
      stamp[u] = static_cast<std::int64_t>(j);
    }
  }
  return true;
}

// One tree as the list R turns into a phylo object, elements in ape's
// order: edge, edge.length, Nnode, node.label, tip.label, root.edge (the
// labels as ids into the label vector).
Rcpp::List treeList(ParsedTree const& tree, std::vector<std::int32_t> const* position) {
  std::size_t rows = tree.parent.size();
  std::int32_t const firstInner = tree.nTip + 1;
  Rcpp::IntegerMatrix edge(static_cast<int>(rows), 2);
  int* from = edge.begin();
  int* to = from + rows;
  for (std::size_t r = 0; r < rows; ++r) {
    from[r] = firstInner + tree.parent[r];
    std::int32_t c = tree.child[r];
    if (c < 0) {
      to[r] = firstInner + ~c;
    } else if (position) {
      to[r] = (*position)[static_cast<std::size_t>(tree.tipLabel[static_cast<std::size_t>(c)])];
    } else {
      to[r] = c + 1;
    }
  }
  int count = 2 + tree.hasColon + tree.hasNodeLabel + (position == nullptr) +
              tree.hasRootEdge;
  Rcpp::List out(count);
  Rcpp::CharacterVector names(count);
  int at = 0;
  auto put = [&](SEXP value, char const* name) {
    out[at] = value;
    names[at] = name;
    ++at;
  };
  put(edge, "edge");
  if (tree.hasColon) {
    put(Rcpp::NumericVector(tree.length.begin(), tree.length.end()), "edge.length");
  }
  put(Rcpp::IntegerVector::create(tree.nNode), "Nnode");
  if (tree.hasNodeLabel) {
    put(Rcpp::IntegerVector(tree.nodeLabel.begin(), tree.nodeLabel.end()), "node.label");
  }
  if (!position) {
    put(Rcpp::IntegerVector(tree.tipLabel.begin(), tree.tipLabel.end()), "tip.label");
  }
  if (tree.hasRootEdge) put(Rcpp::NumericVector::create(tree.rootEdge), "root.edge");
  out.attr("names") = names;
  return out;
}

// Counts above this are taken as "all"; they fit an int64 and a double.
constexpr double kAll = 9.0e18;

std::int64_t countOf(double x) {
  return x >= kAll ? static_cast<std::int64_t>(kAll) : static_cast<std::int64_t>(x);
}

TreeCount readTrees(TextCursor& cursor, bool nexus, std::int64_t skip,
                    std::int64_t limit, TreeFileContent& content) {
  return nexus ? readNexusTrees(cursor, skip, limit, content)
               : readNewickTrees(cursor, skip, limit, content);
}

// The trees a burn-in passes over: a count as given, a fraction of the
// file's trees counted by a pass that only scans each tree to its ';'.
std::int64_t burninCount(TextCursor const& cursor, bool nexus, double burnin) {
  if (burnin >= 1) return countOf(burnin);
  if (!(burnin > 0)) return 0;
  TextCursor counter = cursor;
  TreeFileContent scratch;
  TreeCount all = readTrees(counter, nexus, static_cast<std::int64_t>(kAll), 0, scratch);
  return static_cast<std::int64_t>(std::floor(burnin * static_cast<double>(all.seen)));
}

std::string treeCount(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " tree" : " trees");
}

[[noreturn]] void failBurnin(std::int64_t dropped, std::int64_t trees) {
  std::string what = trees == 0   ? "finds no tree in the file"
                     : trees == 1 ? "removes the only tree of the file"
                                  : "removes all " + treeCount(trees) + " of the file";
  Rcpp::stop("readTreeTextCpp: the burn-in of %s %s", treeCount(dropped), what);
}

}  // namespace

}  // namespace treefile

// The result: list(trees, labels, shared, names). `trees` holds one list
// per tree (see treeList); `labels` every distinct label, the label id i
// being labels[i] in R (id 1 is ""); `shared` the ids of the tip labels in
// the order all trees number their tips, or NULL when the trees differ in
// their tips (each tree then has its own tip.label ids, in order of
// appearance); `names` the NEXUS tree names, or NULL for Newick files.
Rcpp::List readTreeTextCpp(Rcpp::RawVector text, double skip, double maxTrees,
                           double burnin) {
  using namespace treefile;
  if (!(skip >= 0)) Rcpp::stop("readTreeTextCpp: skip must be a count of 0 or more");
  if (!(maxTrees >= 0)) Rcpp::stop("readTreeTextCpp: max_trees must be a count of 0 or more");
  if (!(burnin >= 0) || std::isinf(burnin) || (burnin > 1 && burnin != std::floor(burnin))) {
    Rcpp::stop("readTreeTextCpp: burnin must be a count of trees (1 or more) or a "
               "fraction in [0, 1)");
  }
  std::int64_t skipCount = countOf(skip);
  std::int64_t limit = countOf(maxTrees);

  TextCursor cursor;
  cursor.begin = reinterpret_cast<char const*>(RAW(text));
  cursor.size = static_cast<std::size_t>(XLENGTH(text));
  // Labels are views into the text, so it lives until the result is made.
  std::vector<char> inflated;
  Compression compression = compressionOf(cursor.begin, cursor.size);
  if (compression != Compression::none) {
    inflated = decompressText(cursor.begin, cursor.size, compression, cursor.poll);
    cursor.begin = inflated.data();
    cursor.size = inflated.size();
  }
  // A UTF-8 byte order mark is not part of the text.
  if (cursor.size >= 3 && static_cast<unsigned char>(cursor.begin[0]) == 0xEF &&
      static_cast<unsigned char>(cursor.begin[1]) == 0xBB &&
      static_cast<unsigned char>(cursor.begin[2]) == 0xBF) {
    cursor.pos = 3;
  }
  TreeFileContent content;
  skipBlanks(cursor);
  bool nexus = startsNexus(cursor);
  if (nexus) cursor.pos += 6;
  std::int64_t dropped = skipCount + std::min(burninCount(cursor, nexus, burnin),
                                              static_cast<std::int64_t>(kAll) - skipCount);
  TreeCount count = readTrees(cursor, nexus, dropped, limit, content);
  if (dropped > 0 && count.reachedEnd && count.seen <= dropped) {
    failBurnin(dropped, count.seen);
  }

  std::vector<ParsedTree> const& trees = content.trees;
  std::size_t labelCount = content.pool.labels.size();
  std::vector<std::int32_t> position;
  bool shared = false;
  std::vector<std::int32_t> const* order = nullptr;
  if (!trees.empty()) {
    Translation const* table = trees.front().translation;
    if (table && sameTipsAs(table->values, trees, labelCount, position)) {
      order = &table->values;
    } else if (sameTipsAs(trees.front().tipLabel, trees, labelCount, position)) {
      order = &trees.front().tipLabel;
    }
    shared = order != nullptr;
  }

  Rcpp::List treeLists(trees.size());
  for (std::size_t i = 0; i < trees.size(); ++i) {
    treeLists[static_cast<R_xlen_t>(i)] = treeList(trees[i], shared ? &position : nullptr);
    cursor.poll.add(static_cast<std::int64_t>(trees[i].parent.size()));
  }
  Rcpp::CharacterVector labels(static_cast<R_xlen_t>(labelCount - 1));
  for (std::size_t i = 1; i < labelCount; ++i) {
    std::string_view l = content.pool.labels[i];
    if (l.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
      Rcpp::stop("readTreeTextCpp: a label of 2^31 bytes or more");
    }
    SET_STRING_ELT(labels, static_cast<R_xlen_t>(i - 1),
                   Rf_mkCharLenCE(l.data() ? l.data() : "", static_cast<int>(l.size()),
                                  CE_NATIVE));
  }
  SEXP sharedIds = R_NilValue;
  Rcpp::IntegerVector sharedVector;
  if (shared) {
    sharedVector = Rcpp::IntegerVector(order->begin(), order->end());
    sharedIds = sharedVector;
  }
  SEXP names = R_NilValue;
  Rcpp::CharacterVector nameVector;
  if (nexus) {
    nameVector = Rcpp::CharacterVector(static_cast<R_xlen_t>(trees.size()));
    for (std::size_t i = 0; i < trees.size(); ++i) {
      nameVector[static_cast<R_xlen_t>(i)] = trees[i].name;
    }
    names = nameVector;
  }
  return Rcpp::List::create(Rcpp::Named("trees") = treeLists,
                            Rcpp::Named("labels") = labels,
                            Rcpp::Named("shared") = sharedIds,
                            Rcpp::Named("names") = names);
}
