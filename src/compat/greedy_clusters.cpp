#include "compat/greedy_clusters.h"

#include "entry/interrupt_poll.h"
#include "tree/cluster_index.h"
#include "tree/cluster_key.h"
#include "tree/edge_order.h"

#include <algorithm>
#include <cstdint>

namespace greedy {

namespace {

// How lead keys pack positions: `slots` codes of `bits` bits each.
struct LeadCode {
  int bits = 1, slots = 1, top = 0;

  explicit LeadCode(int nWords) : top(kTipsPerWord * nWords) {
    while ((Word{1} << bits) <= static_cast<Word>(top)) ++bits;
    slots = 64 / bits;
  }
};

// Adds the tips of `word` (word number w) to a lead key being packed.
inline void packWord(LeadCode const& code, Word word, int w, Word& key, int& filled) {
  for (; word != 0 && filled < code.slots; ++filled) {
    const int bit = 63 - __builtin_clzll(word);
    word &= ~(Word{1} << bit);
    const int q = kTipsPerWord * (w + 1) - 1 - bit;
    key = (key << code.bits) | static_cast<Word>(code.top - q);
  }
}

inline Word finishKey(LeadCode const& code, Word key, int filled) {
  return filled < code.slots ? key << (code.bits * (code.slots - filled)) : key;
}

Word leadKeyOf(ClusterSet const& set, int c, LeadCode const& code) {
  Word key = 0;
  int filled = 0;
  if (set.dense) {
    Word const* w = set.wordsOf(c);
    for (int k = 0; k < set.nWords && filled < code.slots; ++k)
      packWord(code, w[k], k, key, filled);
    return finishKey(code, key, filled);
  }
  forEachStretch(set, c, [&](Word word, int first, int length) {
    for (int k = first; k < first + length && word != 0 && filled < code.slots; ++k)
      packWord(code, word, k, key, filled);
    return filled < code.slots;
  });
  return finishKey(code, key, filled);
}

// One input tree: the children of node v (0-based node number) are linked
// from firstKid[v] through nextKid, and `finish` lists the nodes below the
// root, every node after its children. Storage is reused tree after tree.
struct EdgeTree {
  int nTip = 0, nNode = 0, root = 0;
  std::vector<int> parent, firstKid, nextKid, finish, stack;

  bool isTip(int v) const { return v < nTip; }
};

void readEdgeTree(rooted::EdgeList const& edge, EdgeTree& tree) {
  const int m = edge.rows();
  const int nNode = std::max(edge.nNode, 1);
  tree.nTip = edge.nTip;
  tree.nNode = nNode;
  tree.root = edge.root - 1;
  tree.parent.assign(nNode, -1);
  tree.firstKid.assign(nNode, -1);
  tree.nextKid.resize(nNode);
  // Rows in preorder (each after the row entering its parent, as trees
  // read from files come) are finished in reverse row order; others are
  // walked from the root.
  bool preorder = true;
  for (int r = 0; r < m; ++r) {
    const int p = edge.parent[r] - 1, c = edge.child[r] - 1;
    preorder = preorder && (p == tree.root || tree.parent[p] >= 0);
    tree.parent[c] = p;
    tree.nextKid[c] = tree.firstKid[p];
    tree.firstKid[p] = c;
  }
  tree.finish.clear();
  if (preorder) {
    for (int r = m - 1; r >= 0; --r) tree.finish.push_back(edge.child[r] - 1);
    return;
  }
  tree.stack.assign(1, tree.root);
  while (!tree.stack.empty()) {
    const int v = tree.stack.back();
    tree.stack.pop_back();
    if (v != tree.root) tree.finish.push_back(v);
    for (int c = tree.firstKid[v]; c >= 0; c = tree.nextKid[c]) tree.stack.push_back(c);
  }
  std::reverse(tree.finish.begin(), tree.finish.end());
}

// A cluster's key adds up its tips' random keys (tree/cluster_key.h).
using platform::adviseHugePages;
using rooted::ClusterIndex;
using rooted::ClusterKey;
using rooted::tipKeys;

// A stretch of equal non-zero words of one child's cluster: words
// [start, end) all hold `word`.
struct Segment {
  int start, end;
  Word word;
};

// Appends to `runs` the union of the cluster whose runs are base[0..n) and
// the disjoint `segments` (sorted by start, not overlapping each other):
// one pass over the base runs, split where a segment falls. Costs the base's
// runs plus the segments, not the tip count.
void appendUnionRuns(Run const* base, std::size_t n,
                     std::vector<Segment> const& segments, std::vector<Run>& runs) {
  const std::size_t first = runs.size();
  auto emit = [&](Word word, int length) {
    if (length <= 0) return;
    if (runs.size() > first && runs.back().word == word)
      runs.back().length += length;
    else
      runs.push_back(Run{word, length});
  };
  std::size_t k = 0;  // next segment
  int w = 0;          // first word of the current base run
  for (std::size_t r = 0; r < n; ++r) {
    const Word word = base[r].word;
    const int end = w + base[r].length;
    int at = w;  // words of this run before `at` are written
    while (k < segments.size() && segments[k].start < end) {
      Segment const& s = segments[k];
      emit(word, s.start - at);
      const int stop = std::min(s.end, end);
      emit(word | s.word, stop - std::max(s.start, at));
      at = stop;
      if (s.end > end) break;  // the segment goes on into the next run
      ++k;
    }
    emit(word, end - at);
    w = end;
  }
}

// Segments that start inside an earlier one are split so that none overlap:
// children are disjoint, so only the words they share need an OR. `out` is
// scratch space kept by the caller.
void mergeSegments(std::vector<Segment>& segments, std::vector<Segment>& out) {
  auto byStart = [](Segment const& x, Segment const& y) { return x.start < y.start; };
  if (!std::is_sorted(segments.begin(), segments.end(), byStart))
    std::sort(segments.begin(), segments.end(), byStart);
  bool apart = true;
  for (std::size_t k = 1; k < segments.size() && apart; ++k)
    apart = segments[k - 1].end <= segments[k].start;
  if (apart) return;
  out.clear();
  for (Segment s : segments) {
    while (!out.empty() && out.back().end > s.start) {
      // Overlap: cut the two into the part before, the shared part, and
      // the rest; the rest goes round again.
      Segment prev = out.back();
      out.pop_back();
      if (prev.start < s.start) out.push_back({prev.start, s.start, prev.word});
      const int shared = std::min(prev.end, s.end);
      out.push_back({s.start, shared, prev.word | s.word});
      if (prev.end > shared) {
        s = {shared, prev.end, prev.word};
      } else if (s.end > shared) {
        s = {shared, s.end, s.word};
      } else {
        s.start = s.end;
      }
      if (s.start >= s.end) break;
    }
    if (s.start < s.end) out.push_back(s);
  }
  segments.swap(out);
}

}  // namespace

// Collects the clusters of one tree after another: each node's key is the
// sum of its children's, so a repeated cluster costs one look-up; only a new
// cluster has its words built, from its children's runs. It polls R only
// when `polls` is set, so that a collector may work off R's thread.
struct Collector {
  ClusterSet set;
  ClusterIndex index;
  std::vector<ClusterKey> keys;  // per tip
  LeadCode code;
  bool polls = false;
  int trees = 0;
  EdgeTree tree;
  std::vector<ClusterKey> nodeKey;
  std::vector<int> tips;        // per node: tips below
  std::vector<Piece> pieceOf;   // per node
  std::vector<Segment> segments, merged;
  entry::InterruptPoll poll;
  // Rooting at tip 1: every tip's key summed, the words of every tip, and
  // per node (by number) its words and children; the tree rerooted where
  // the clusters are kept as runs.
  ClusterKey allKey;
  std::vector<Word> allWords, nodeWords;
  std::vector<int> kids;
  struct Candidate {
    ClusterKey key;
    int size, node;
    bool flip;  // the side away from tip 1 is the node's complement
  };
  std::vector<Candidate> candidates;
  // Trees of one word: a node's key, word, tips and children side by side.
  struct NodeSum {
    ClusterKey key;
    Word word;
    int tips, kids;
  };
  std::vector<NodeSum> sums;
  rooted::RerootScratch reroot;
  rooted::EdgeList rerooted;

  Collector(int nTip, std::size_t expected, bool pollsR)
      : index(expected), keys(tipKeys(nTip)), code(wordsForTips(nTip)), polls(pollsR) {
    set.nTip = nTip;
    set.nWords = wordsForTips(nTip);
    set.dense = set.nWords <= kDenseWords;
    set.runStart.push_back(0);
    set.pieceStart.push_back(0);
    allWords.assign(set.nWords, 0);
    for (int t = 0; t < nTip; ++t) {
      allKey += keys[t];
      allWords[t / kTipsPerWord] |= Word{1} << (t % kTipsPerWord);
    }
  }

  void work(std::int64_t units) {
    if (polls) poll.add(units);
  }

  Piece pieceOfNode(int v) const { return tree.isTip(v) ? -(v + 1) : pieceOf[v]; }

  void addPieceSegments(Piece p) {
    if (p < 0) {
      const int v = -p - 1;
      const int w = v / kTipsPerWord;
      segments.push_back({w, w + 1, Word{1} << (v % kTipsPerWord)});
      return;
    }
    int w = 0;
    const int c = p - 1;
    for (std::size_t r = set.runStart[c]; r < set.runStart[c + 1]; ++r) {
      Run const& run = set.runs[r];
      if (run.word != 0) segments.push_back({w, w + run.length, run.word});
      w += run.length;
    }
  }

  // Dense words of a new cluster: the OR of its children's.
  void denseUnion(int v) {
    const std::size_t at = set.words.size();
    set.words.resize(at + set.nWords, 0);
    Word* w = set.words.data() + at;
    for (int c = tree.firstKid[v]; c >= 0; c = tree.nextKid[c]) {
      if (tree.isTip(c)) {
        w[c / kTipsPerWord] |= Word{1} << (c % kTipsPerWord);
      } else {
        Word const* part = set.wordsOf(pieceOf[c] - 1);
        for (int j = 0; j < set.nWords; ++j) w[j] |= part[j];
      }
    }
    work(static_cast<std::int64_t>(set.nWords));
  }

  std::size_t runCount(Piece p) const {
    return p > 0 ? set.runStart[p] - set.runStart[p - 1] : 0;
  }

  // A new cluster's words: in full, or the runs of the child with the most
  // runs with the other children's words merged in.
  int newCluster(int v, ClusterKey key, std::size_t free) {
    const int id = set.count();
    index.add(key, free);
    set.frequency.push_back(1);
    set.size.push_back(tips[v]);
    if (set.dense) {
      denseUnion(v);
      // Keyed while its words are in cache.
      set.leadKey.push_back(leadKeyOf(set, id, code));
      return id;
    }
    Piece base = 0;
    for (int c = tree.firstKid[v]; c >= 0; c = tree.nextKid[c]) {
      const Piece p = pieceOfNode(c);
      if (p == 0) continue;
      set.pieces.push_back(p);
      if (runCount(p) > runCount(base)) base = p;
    }
    set.pieceStart.push_back(set.pieces.size());
    segments.clear();
    for (std::size_t k = set.pieceStart[id]; k < set.pieceStart[id + 1]; ++k)
      if (set.pieces[k] != base) addPieceSegments(set.pieces[k]);
    mergeSegments(segments, merged);
    const std::size_t nBase = base > 0 ? runCount(base) : 1;
    // The base's runs live in set.runs: room for the union up front (each
    // segment splits a run into at most three) keeps them in place.
    const std::size_t room = set.runs.size() + nBase + 2 * segments.size();
    if (room > set.runs.capacity()) set.runs.reserve(std::max(room, 2 * set.runs.capacity()));
    const Run zero{0, set.nWords};
    Run const* baseRuns = base > 0 ? set.runs.data() + set.runStart[base - 1] : &zero;
    work(static_cast<std::int64_t>(nBase + segments.size()));
    appendUnionRuns(baseRuns, nBase, segments, set.runs);
    set.runStart.push_back(set.runs.size());
    set.leadKey.push_back(leadKeyOf(set, id, code));
    return id;
  }

  // Keys and tip counts of every node, children before parents.
  void sumKeys() {
    for (int v = 0; v < tree.nNode; ++v) {
      nodeKey[v] = tree.isTip(v) ? keys[v] : ClusterKey{};
      tips[v] = tree.isTip(v) ? 1 : 0;
    }
    for (int v : tree.finish) {
      const int p = tree.parent[v];
      nodeKey[p].a += nodeKey[v].a;
      nodeKey[p].b += nodeKey[v].b;
      tips[p] += tips[v];
    }
  }

  // The root gives no cluster and is never in `finish`.
  Piece findCluster(int v) {
    const int size = tips[v];
    if (size >= tree.nTip || size < 2) return 0;
    std::size_t free = 0;
    const int found = index.find(nodeKey[v], size, set.size, free);
    if (found >= 0) {
      ++set.frequency[found];
      return found + 1;
    }
    return newCluster(v, nodeKey[v], free) + 1;
  }

  void collect(rooted::EdgeList const& edge) {
    readEdgeTree(edge, tree);
    nodeKey.resize(tree.nNode);
    tips.resize(tree.nNode);
    pieceOf.resize(tree.nNode);
    std::vector<int> const& finish = tree.finish;
    work(static_cast<std::int64_t>(finish.size()));
    sumKeys();
    // No growth within a tree, so that slots can be fetched ahead: the
    // look-ups of a large set go to memory, and this keeps many in flight.
    const std::size_t nodes = finish.size() + 1;  // the root is not listed
    index.reserve(nodes > static_cast<std::size_t>(tree.nTip) ? nodes - tree.nTip : 0);
    constexpr std::size_t ahead = 16;
    const std::size_t n = finish.size();
    for (std::size_t k = 0; k < std::min(ahead, n); ++k)
      index.prefetch(nodeKey[finish[k]].a);
    for (std::size_t k = 0; k < n; ++k) {
      if (k + ahead < n) index.prefetch(nodeKey[finish[k + ahead]].a);
      const int v = finish[k];
      if (!tree.isTip(v)) pieceOf[v] = findCluster(v);
    }
    ++trees;
  }

  // The splits of a tree as clusters away from tip 1, read off its own
  // rooting: node v gives its tips, or the others where it holds tip 1, and
  // the two children of a two-child root give one split, counted from the
  // child without tip 1. Dense words are built per node directly; trees
  // that do not fit this (runs, rows out of preorder, a single-child node)
  // are rerooted and collected.
  void collectUnrooted(rooted::EdgeList const& edge) {
    const int n = set.nTip, m = edge.rows();
    const int nodes = std::max(edge.nNode, n) + 1;  // numbers 1..nNode
    const int root = edge.root;
    const int W = set.nWords;
    bool direct = set.dense && edge.preorder && n >= 3 && root > n && root < nodes;
    if (direct && W == 1) {
      if (sumOneWord(edge, nodes)) {
        candidatesOneWord(edge, nodes);
        countCandidates(m);
        return;
      }
      direct = false;
    }
    if (direct) {
      nodeKey.resize(nodes);
      tips.resize(nodes);
      nodeWords.resize(static_cast<std::size_t>(nodes) * W);
      kids.assign(nodes, 0);
      for (int t = 1; t <= n; ++t) {
        nodeKey[t] = keys[t - 1];
        tips[t] = 1;
        Word* w = nodeWords.data() + static_cast<std::size_t>(t) * W;
        for (int j = 0; j < W; ++j) w[j] = 0;
        w[(t - 1) / kTipsPerWord] = Word{1} << ((t - 1) % kTipsPerWord);
      }
      for (int v = n + 1; v < nodes; ++v) {
        nodeKey[v] = ClusterKey{};
        tips[v] = 0;
        Word* w = nodeWords.data() + static_cast<std::size_t>(v) * W;
        for (int j = 0; j < W; ++j) w[j] = 0;
      }
      // Rows in preorder: in reverse, every node is complete before its
      // parent.
      for (int r = m - 1; r >= 0; --r) {
        const int p = edge.parent[r], c = edge.child[r];
        nodeKey[p] += nodeKey[c];
        tips[p] += tips[c];
        ++kids[p];
        Word* to = nodeWords.data() + static_cast<std::size_t>(p) * W;
        Word const* from = nodeWords.data() + static_cast<std::size_t>(c) * W;
        for (int j = 0; j < W; ++j) to[j] |= from[j];
      }
      for (int v = n + 1; v < nodes && direct; ++v) direct = kids[v] != 1;
      direct = direct && kids[root] >= 2;
    }
    if (!direct) {
      rooted::rootAtFirstTip(edge, reroot, rerooted);
      collect(rerooted);
      return;
    }
    auto firstWord = [&](int v) { return nodeWords[static_cast<std::size_t>(v) * W]; };
    const int repeat = repeatedChild(edge, kids[root], firstWord);
    // Every inner node but the root, in number order (ids may come in any
    // order).
    candidates.resize(nodes);
    std::size_t kept = 0;
    for (int v = n + 1; v < nodes; ++v)
      offerCandidate(kept, v, nodeKey[v], firstWord(v), tips[v], root, repeat);
    candidates.resize(kept);
    countCandidates(m);
  }

  // Of a two-child root's children, the one with tip 1 (bit 0 of its first
  // word) repeats the other's split; -1 at any other root.
  template <class FirstWord>
  int repeatedChild(rooted::EdgeList const& edge, int rootKids, FirstWord&& firstWord) const {
    if (rootKids != 2) return -1;
    for (int r = 0; r < edge.rows(); ++r)
      if (edge.parent[r] == edge.root && (firstWord(edge.child[r]) & 1)) return edge.child[r];
    return -1;
  }

  // Node v's split as the side away from tip 1 (the node's own tips, or
  // their complement where its first word holds tip 1), without a branch on
  // the side; kept as a candidate unless trivial, the root or the root's
  // repeating child.
  void offerCandidate(std::size_t& kept, int v, ClusterKey own, Word first, int below, int root,
                      int repeat) {
    const int n = set.nTip;
    const Word flip = Word{0} - (first & 1);
    ClusterKey key;
    key.a = own.a ^ ((own.a ^ (allKey.a - own.a)) & flip);
    key.b = own.b ^ ((own.b ^ (allKey.b - own.b)) & flip);
    const int size = flip ? n - below : below;
    candidates[kept] = Candidate{key, size, v, flip != 0};
    kept += static_cast<std::size_t>(size >= 2 && size <= n - 2 && v != root && v != repeat);
  }

  // The sums of a one-word tree; false where a node other than the root
  // has one child or the root fewer than two.
  bool sumOneWord(rooted::EdgeList const& edge, int nodes) {
    const int n = set.nTip, m = edge.rows();
    sums.resize(nodes);
    for (int t = 1; t <= n; ++t)
      sums[t] = NodeSum{keys[t - 1], Word{1} << (t - 1), 1, 0};
    for (int v = n + 1; v < nodes; ++v) sums[v] = NodeSum{ClusterKey{}, 0, 0, 0};
    for (int r = m - 1; r >= 0; --r) {
      NodeSum& p = sums[edge.parent[r]];
      NodeSum const& c = sums[edge.child[r]];
      p.key += c.key;
      p.word |= c.word;
      p.tips += c.tips;
      ++p.kids;
    }
    for (int v = n + 1; v < nodes; ++v)
      if (sums[v].kids == 1) return false;
    return sums[edge.root].kids >= 2;
  }

  void candidatesOneWord(rooted::EdgeList const& edge, int nodes) {
    const int n = set.nTip, root = edge.root;
    const int repeat =
        repeatedChild(edge, sums[root].kids, [&](int v) { return sums[v].word; });
    candidates.resize(nodes);
    std::size_t kept = 0;
    for (int v = n + 1; v < nodes; ++v)
      offerCandidate(kept, v, sums[v].key, sums[v].word, sums[v].tips, root, repeat);
    candidates.resize(kept);
  }

  // The candidates looked up, new ones added with their words.
  void countCandidates(int m) {
    const int W = set.nWords;
    work(static_cast<std::int64_t>(m));
    index.reserve(candidates.size());
    constexpr std::size_t ahead = 16;
    const std::size_t k = candidates.size();
    for (std::size_t i = 0; i < std::min(ahead, k); ++i) index.prefetch(candidates[i].key.a);
    for (std::size_t i = 0; i < k; ++i) {
      if (i + ahead < k) index.prefetch(candidates[i + ahead].key.a);
      Candidate const& c = candidates[i];
      std::size_t free = 0;
      const int found = index.find(c.key, c.size, set.size, free);
      if (found >= 0) {
        ++set.frequency[found];
        continue;
      }
      const int id = set.count();
      index.add(c.key, free);
      set.frequency.push_back(1);
      set.size.push_back(c.size);
      Word const* w = W == 1 ? &sums[c.node].word
                             : nodeWords.data() + static_cast<std::size_t>(c.node) * W;
      for (int j = 0; j < W; ++j) set.words.push_back(c.flip ? allWords[j] & ~w[j] : w[j]);
      set.leadKey.push_back(leadKeyOf(set, id, code));
    }
    ++trees;
  }

  // Another collector's clusters, in its id order (a cluster's parts come
  // before it): counts add up, new clusters are copied with their parts
  // renumbered, so that collecting trees in pieces and merging the pieces in
  // order gives the set that collecting them in one go gives.
  void merge(ClusterSet const& other, std::vector<ClusterKey> const& otherKeys, int otherTrees) {
    std::vector<int> idOf(other.count());
    index.reserve(static_cast<std::size_t>(other.count()));
    for (int c = 0; c < other.count(); ++c) {
      std::size_t free = 0;
      const int found = index.find(otherKeys[c], other.size[c], set.size, free);
      if (found >= 0) {
        set.frequency[found] += other.frequency[c];
        idOf[c] = found;
        continue;
      }
      idOf[c] = set.count();
      index.add(otherKeys[c], free);
      set.frequency.push_back(other.frequency[c]);
      set.size.push_back(other.size[c]);
      set.leadKey.push_back(other.leadKey[c]);
      if (set.dense) {
        Word const* w = other.wordsOf(c);
        set.words.insert(set.words.end(), w, w + set.nWords);
        continue;
      }
      set.runs.insert(set.runs.end(), other.runs.begin() + other.runStart[c],
                      other.runs.begin() + other.runStart[c + 1]);
      set.runStart.push_back(set.runs.size());
      for (std::size_t k = other.pieceStart[c]; k < other.pieceStart[c + 1]; ++k) {
        const Piece p = other.pieces[k];
        set.pieces.push_back(p < 0 ? p : idOf[p - 1] + 1);
      }
      set.pieceStart.push_back(set.pieces.size());
    }
    trees += otherTrees;
  }
};

ClusterCollector::ClusterCollector(int nTip)
    : state(std::make_unique<Collector>(nTip, static_cast<std::size_t>(nTip), false)) {}
ClusterCollector::ClusterCollector(ClusterCollector&&) noexcept = default;
ClusterCollector& ClusterCollector::operator=(ClusterCollector&&) noexcept = default;
ClusterCollector::~ClusterCollector() = default;

void ClusterCollector::add(rooted::EdgeList const& tree) { state->collect(tree); }

void ClusterCollector::addUnrooted(rooted::EdgeList const& tree) {
  state->collectUnrooted(tree);
}

void ClusterCollector::merge(ClusterCollector const& other) {
  state->merge(other.set(), other.keys(), other.trees());
}

void ClusterCollector::merge(ClusterSet const& other, std::vector<ClusterKey> const& keys,
                             int trees) {
  state->merge(other, keys, trees);
}

ClusterSet const& ClusterCollector::set() const { return state->set; }
std::vector<ClusterKey> const& ClusterCollector::keys() const { return state->index.key; }
int ClusterCollector::trees() const { return state->trees; }

int ClusterCollector::find(ClusterKey key, int size) const {
  std::size_t free = 0;
  return state->index.find(key, size, state->set.size, free);
}

ClusterSet collectClusters(std::vector<rooted::EdgeList> const& edges,
                           int nTip) {
  // The table starts small and doubles: sets of similar trees have few
  // distinct clusters, and a table that fits in cache is probed faster.
  Collector collector(nTip, static_cast<std::size_t>(nTip), true);
  ClusterSet& set = collector.set;
  // Room for every occurrence to be new (the rule for sets of unrelated
  // trees), up to a bound: what is never touched costs no memory, and the
  // arrays are not copied as they grow.
  std::size_t occurrences = 0;
  for (auto const& edge : edges)
    occurrences += static_cast<std::size_t>(std::max(edge.rows() - nTip, 0));
  const std::size_t room = std::min(occurrences, std::size_t{1} << 22);
  for (auto* field : {&set.frequency, &set.size}) {
    field->reserve(room);
    adviseHugePages(*field);
  }
  set.leadKey.reserve(room);
  collector.index.key.reserve(room);
  adviseHugePages(collector.index.key);
  if (set.dense) {
    set.words.reserve(std::min(room * set.nWords, std::size_t{1} << 25));
    adviseHugePages(set.words);
  } else {
    set.pieceStart.reserve(room + 1);
    set.pieces.reserve(2 * room);
  }
  // The table is sized once from the second tree's new clusters, which
  // tell how many each later tree brings, rather than doubled again and again.
  for (std::size_t k = 0; k < edges.size(); ++k) {
    const std::size_t before = set.frequency.size();
    collector.collect(edges[k]);
    if (k == 1)
      collector.index.reserve(std::min((set.frequency.size() - before) * (edges.size() - 2),
                                       room));
  }
  return std::move(collector.set);
}

bool bitsetBefore(ClusterSet const& set, int a, int b) {
  if (set.dense) {
    Word const* x = set.wordsOf(a);
    Word const* y = set.wordsOf(b);
    for (int k = 0; k < set.nWords; ++k)
      if (x[k] != y[k]) return x[k] < y[k];
    return false;
  }
  std::size_t i = set.runStart[a], j = set.runStart[b];
  std::size_t iEnd = set.runStart[a + 1], jEnd = set.runStart[b + 1];
  int usedA = 0, usedB = 0;  // words of the current runs already passed
  while (i < iEnd && j < jEnd) {
    Run const& x = set.runs[i];
    Run const& y = set.runs[j];
    if (x.word != y.word) return x.word < y.word;
    int step = std::min(x.length - usedA, y.length - usedB);
    usedA += step;
    usedB += step;
    if (usedA == x.length) ++i, usedA = 0;
    if (usedB == y.length) ++j, usedB = 0;
  }
  return false;  // equal: every cluster spans nWords words
}

void clusterTips(ClusterSet const& set, int i, std::vector<int>& tips) {
  tips.clear();
  forEachStretch(set, i, [&](Word word, int first, int length) {
    if (word == 0) return true;
    for (int k = first; k < first + length; ++k)
      for (Word w = word; w != 0; w &= w - 1)
        tips.push_back(k * kTipsPerWord + 1 + __builtin_ctzll(w));
    return true;
  });
}

}  // namespace greedy
