#include "sample/sample_parts.h"

#include <cstring>
#include <limits>

namespace sample {

namespace {

constexpr std::uint64_t kMagic = 0x5452415056544c50ull;  // "PLTVPART", little-endian
constexpr std::int64_t kCounts = 1, kTrees = 2, kTable = 3;

struct Writer {
  std::vector<char> bytes;

  void put(std::int64_t v) { raw(&v, 8); }
  void raw(void const* p, std::size_t n) {
    char const* c = static_cast<char const*>(p);
    bytes.insert(bytes.end(), c, c + n);
    while (bytes.size() % 8 != 0) bytes.push_back(0);
  }
  template <class T>
  void array(std::vector<T> const& v) {
    if (!v.empty()) raw(v.data(), v.size() * sizeof(T));
  }
  void text(std::string const& s) {
    put(static_cast<std::int64_t>(s.size()));
    if (!s.empty()) raw(s.data(), s.size());
  }
  Rcpp::RawVector done() const {
    Rcpp::RawVector out(bytes.size());
    if (!bytes.empty()) std::memcpy(RAW(out), bytes.data(), bytes.size());
    return out;
  }
};

struct Reader {
  unsigned char const* data;
  std::size_t size;
  std::size_t pos = 0;
  char const* caller;

  [[noreturn]] void fail() const {
    Rcpp::stop("%s: a part returned by a worker is damaged", caller);
  }
  void raw(void* to, std::size_t n) {
    if (n > size - pos) fail();
    std::memcpy(to, data + pos, n);
    pos += (n + 7) / 8 * 8;
    if (pos > size) pos = size;
  }
  std::int64_t get() {
    std::int64_t v;
    raw(&v, 8);
    return v;
  }
  std::int64_t count(std::int64_t most) {
    const std::int64_t v = get();
    if (v < 0 || v > most) fail();
    return v;
  }
  template <class T>
  void array(std::vector<T>& v, std::int64_t n) {
    if (n < 0 || static_cast<std::uint64_t>(n) > (size - pos) / sizeof(T)) fail();
    v.resize(static_cast<std::size_t>(n));
    if (n > 0) raw(v.data(), v.size() * sizeof(T));
  }
  std::string text() {
    const std::int64_t n = count(static_cast<std::int64_t>(size - pos));
    std::string s(static_cast<std::size_t>(n), '\0');
    if (n > 0) raw(&s[0], s.size());
    return s;
  }
};

void putHead(Writer& w, std::int64_t kind, int nTip, std::int64_t trees, PartRoots const& roots) {
  w.put(static_cast<std::int64_t>(kMagic));
  w.put(kind);
  w.put(nTip);
  w.put(trees);
  w.put(roots.firstRooted);
  w.put(roots.allRooted);
  w.put(roots.allLengths);
  w.put(roots.unrootedTree);
  w.text(roots.unrootedFile);
}

void putTrees(Writer& w, std::vector<rooted::EdgeList> const& trees) {
  for (rooted::EdgeList const& tree : trees) {
    w.put(tree.nTip);
    w.put(tree.nNode);
    w.put(tree.root);
    w.put(tree.preorder);
    w.put(tree.rows());
    w.array(tree.parent);
    w.array(tree.child);
    w.put(static_cast<std::int64_t>(tree.length.size()));
    w.array(tree.length);
  }
}

void getTrees(Reader& r, int nTip, std::int64_t n, std::vector<rooted::EdgeList>& trees) {
  for (std::int64_t t = 0; t < n; ++t) {
    rooted::EdgeList tree;
    tree.nTip = static_cast<int>(r.get());
    tree.nNode = static_cast<int>(r.get());
    tree.root = static_cast<int>(r.get());
    tree.preorder = r.get() != 0;
    const std::int64_t rows = r.count(std::numeric_limits<int>::max());
    r.array(tree.parent, rows);
    r.array(tree.child, rows);
    const std::int64_t lengths = r.count(rows);
    if (lengths != 0 && lengths != rows) r.fail();
    r.array(tree.length, lengths);
    if (tree.nTip != nTip || tree.nNode < tree.nTip || tree.root < 1 || tree.root > tree.nNode)
      r.fail();
    for (std::int64_t k = 0; k < rows; ++k)
      if (tree.parent[k] < 1 || tree.parent[k] > tree.nNode || tree.child[k] < 1 ||
          tree.child[k] > tree.nNode)
        r.fail();
    trees.push_back(std::move(tree));
  }
}

}  // namespace

Rcpp::RawVector packCounts(greedy::ClusterCollector const& counts, PartRoots const& roots) {
  greedy::ClusterSet const& set = counts.set();
  Writer w;
  putHead(w, kCounts, set.nTip, counts.trees(), roots);
  w.put(set.count());
  w.put(set.nWords);
  w.put(set.dense);
  w.put(static_cast<std::int64_t>(set.runs.size()));
  w.put(static_cast<std::int64_t>(set.pieces.size()));
  w.array(counts.keys());
  w.array(set.frequency);
  w.array(set.size);
  w.array(set.leadKey);
  if (set.dense) {
    w.array(set.words);
  } else {
    w.array(set.runStart);
    w.array(set.runs);
    w.array(set.pieceStart);
    w.array(set.pieces);
  }
  return w.done();
}

Rcpp::RawVector packTrees(std::vector<rooted::EdgeList> const& trees, int nTip,
                          PartRoots const& roots) {
  Writer w;
  putHead(w, kTrees, nTip, static_cast<std::int64_t>(trees.size()), roots);
  putTrees(w, trees);
  return w.done();
}

Rcpp::RawVector packTable(clades::CladeTable const& table,
                          std::vector<rooted::EdgeList> const& witnesses,
                          PartRoots const& roots) {
  Writer w;
  putHead(w, kTable, table.nTip, table.trees(), roots);
  w.put(table.nRun);
  w.put(table.rooted);
  w.put(table.clusters());
  w.array(table.treesInRun);
  w.array(table.index.key);
  w.array(table.size);
  w.array(table.count);
  w.array(table.witness);
  w.put(static_cast<std::int64_t>(witnesses.size()));
  putTrees(w, witnesses);
  return w.done();
}

UnpackedPart unpackPart(Rcpp::RawVector const& part, char const* caller,
                        greedy::ClusterCollector* into, std::vector<rooted::EdgeList>* trees) {
  Reader r{RAW(part), static_cast<std::size_t>(XLENGTH(part)), 0, caller};
  UnpackedPart head;
  if (static_cast<std::uint64_t>(r.get()) != kMagic) r.fail();
  const std::int64_t kind = r.get();
  if (kind != kCounts && kind != kTrees && kind != kTable) r.fail();
  head.table = kind == kTable;
  head.counts = kind == kCounts;
  head.nTip = static_cast<int>(r.count(1 << 30));
  head.trees = r.count(std::numeric_limits<int>::max());
  head.roots.firstRooted = r.get() != 0;
  head.roots.allRooted = r.get() != 0;
  head.roots.allLengths = r.get() != 0;
  head.roots.unrootedTree = r.get();
  head.roots.unrootedFile = r.text();
  if (head.counts && into) {
    greedy::ClusterSet set;
    const std::int64_t clusters = r.count(std::numeric_limits<int>::max());
    set.nTip = head.nTip;
    set.nWords = static_cast<int>(r.count(1 << 30));
    set.dense = r.get() != 0;
    if (set.nWords != greedy::wordsForTips(set.nTip) ||
        set.dense != (set.nWords <= greedy::kDenseWords) || into->set().nTip != set.nTip)
      r.fail();
    const std::int64_t runs = r.count(std::numeric_limits<std::int64_t>::max());
    const std::int64_t pieces = r.count(std::numeric_limits<std::int64_t>::max());
    std::vector<rooted::ClusterKey> keys;
    r.array(keys, clusters);
    r.array(set.frequency, clusters);
    r.array(set.size, clusters);
    r.array(set.leadKey, clusters);
    if (set.dense) {
      r.array(set.words, clusters * set.nWords);
    } else {
      r.array(set.runStart, clusters + 1);
      r.array(set.runs, runs);
      r.array(set.pieceStart, clusters + 1);
      r.array(set.pieces, pieces);
      if (set.runStart.back() != set.runs.size() || set.pieceStart.back() != set.pieces.size())
        r.fail();
      for (std::int64_t c = 0; c < clusters; ++c)
        if (set.runStart[c] > set.runStart[c + 1] || set.pieceStart[c] > set.pieceStart[c + 1])
          r.fail();
      for (greedy::Piece p : set.pieces)
        if (p > clusters || p < -head.nTip || p == 0) r.fail();
    }
    into->merge(set, keys, static_cast<int>(head.trees));
  }
  if (kind == kTrees && trees) getTrees(r, head.nTip, head.trees, *trees);
  return head;
}

UnpackedPart unpackTable(Rcpp::RawVector const& part, char const* caller,
                         clades::CladeTable& into, std::vector<rooted::EdgeList>& witnesses) {
  UnpackedPart head = unpackPart(part, caller, nullptr, nullptr);
  if (!head.table || head.nTip != into.nTip) Rcpp::stop("%s: a part returned by a worker is damaged", caller);
  // The head again, to read on past it.
  Reader r{RAW(part), static_cast<std::size_t>(XLENGTH(part)), 0, caller};
  for (int k = 0; k < 8; ++k) r.get();
  r.text();
  clades::CladeTable from;
  from.nTip = head.nTip;
  from.nRun = static_cast<int>(r.count(into.nRun));
  from.rooted = r.get() != 0;
  const std::int64_t clusters = r.count(std::numeric_limits<int>::max());
  if (from.nRun != into.nRun || from.rooted != into.rooted) r.fail();
  r.array(from.treesInRun, from.nRun);
  r.array(from.index.key, clusters);
  r.array(from.size, clusters);
  r.array(from.count, clusters * from.nRun);
  r.array(from.witness, clusters);
  const std::int64_t kept = r.count(std::numeric_limits<int>::max());
  for (clades::Witness const& w : from.witness)
    if (w.tree >= kept || w.tree < -1) r.fail();
  for (int s : from.size)
    if (s < 1 || s > from.nTip) r.fail();
  from.lengthSum.assign(static_cast<std::size_t>(clusters), 0.0);
  from.heightSum.assign(static_cast<std::size_t>(clusters), 0.0);
  const int offset = static_cast<int>(witnesses.size());
  getTrees(r, head.nTip, kept, witnesses);
  clades::mergeCladeTables(into, from, offset);
  return head;
}

}  // namespace sample
