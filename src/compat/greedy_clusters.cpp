#include "compat/greedy_clusters.h"

#include "entry/interrupt_poll.h"

#include <algorithm>

namespace greedy {

namespace {

// One input tree in compact form: children of node v (0-based node number)
// are kids[first[v]..first[v+1]) in row order. Storage is reused tree after
// tree, so reading costs no allocation once the largest tree was seen.
struct EdgeTree {
  int nTip = 0, nNode = 0, root = 0;
  std::vector<int> parent, first, kids, cursor;

  bool isTip(int v) const { return v < nTip; }
  int degree(int v) const { return first[v + 1] - first[v]; }
  int child(int v, int i) const { return kids[first[v] + i]; }
};

void readEdgeTree(rooted::EdgeList const& edge, EdgeTree& tree) {
  const int m = edge.rows();
  const int nNode = std::max(edge.nNode, 1);
  tree.nTip = edge.nTip;
  tree.nNode = nNode;
  tree.root = edge.root - 1;
  tree.parent.assign(nNode, -1);
  tree.first.assign(nNode + 1, 0);
  for (int r = 0; r < m; ++r) ++tree.first[edge.parent[r]];  // node p+1 counts at p+1
  for (int v = 0; v < nNode; ++v) tree.first[v + 1] += tree.first[v];
  tree.kids.resize(m);
  tree.cursor.assign(tree.first.begin(), tree.first.end() - 1);
  for (int r = 0; r < m; ++r) {
    int p = edge.parent[r] - 1, c = edge.child[r] - 1;
    tree.kids[tree.cursor[p]++] = c;
    tree.parent[c] = p;
  }
  tree.parent[tree.root] = -1;
}

Word hashWords(Word const* bits, int nWords) {
  Word h = 0x243F6A8885A308D3ull;
  for (int w = 0; w < nWords; ++w) {
    h = (h ^ bits[w]) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  return h;
}

bool sameWords(ClusterSet const& set, int c, Word const* bits) {
  int w = 0;
  for (std::size_t r = set.runStart[c]; r < set.runStart[c + 1]; ++r)
    for (int k = 0; k < set.runs[r].length; ++k, ++w)
      if (bits[w] != set.runs[r].word) return false;
  return true;
}

void appendRuns(std::vector<Run>& runs, Word const* bits, int nWords) {
  for (int w = 0; w < nWords; ++w) {
    if (w > 0 && runs.back().word == bits[w])
      ++runs.back().length;
    else
      runs.push_back(Run{bits[w], 1});
  }
}

// Open-addressing index of the distinct clusters by the hash of their
// words, probed with the plain words so that a repeat costs no encoding.
struct ClusterIndex {
  std::vector<int> slot;  // cluster id, -1 when free
  std::vector<Word> hash;  // per cluster id
  std::size_t mask = 0;

  explicit ClusterIndex(std::size_t expected) {
    std::size_t size = 1024;
    while (size < 2 * expected) size *= 2;
    slot.assign(size, -1);
    mask = size - 1;
  }

  void grow() {
    std::vector<int> old(2 * slot.size(), -1);
    old.swap(slot);
    mask = slot.size() - 1;
    for (int c : old)
      if (c >= 0) slot[probeFree(hash[c])] = c;
  }

  std::size_t probeFree(Word h) const {
    std::size_t i = h & mask;
    while (slot[i] >= 0) i = (i + 1) & mask;
    return i;
  }

  // The id of the cluster with these words, or -1 with `free` set to the
  // slot where it belongs.
  int find(ClusterSet const& set, Word const* bits, Word h,
           std::size_t& free) const {
    std::size_t i = h & mask;
    for (; slot[i] >= 0; i = (i + 1) & mask) {
      int c = slot[i];
      if (hash[c] == h && sameWords(set, c, bits)) return c;
    }
    free = i;
    return -1;
  }
};

// Fixed-width word buffers, reused across nodes and trees.
struct BufferPool {
  int nWords;
  std::vector<std::vector<Word>> buffers;
  std::vector<int> unused;

  int take() {
    if (unused.empty()) {
      buffers.emplace_back(nWords, 0);
      return static_cast<int>(buffers.size()) - 1;
    }
    int b = unused.back();
    unused.pop_back();
    std::fill(buffers[b].begin(), buffers[b].end(), 0);
    return b;
  }
  void give(int b) { unused.push_back(b); }
  Word* bits(int b) { return buffers[b].data(); }
};

// Tips below every node reached from the root.
void countTipsBelow(EdgeTree const& tree, std::vector<int>& tips,
                    std::vector<std::pair<int, int>>& stack) {
  tips.assign(tree.nNode, 0);
  stack.assign(1, {tree.root, -1});
  while (!stack.empty()) {
    auto& top = stack.back();
    int v = top.first;
    if (++top.second < tree.degree(v)) {
      stack.emplace_back(tree.child(v, top.second), -1);
      continue;
    }
    stack.pop_back();
    if (tree.isTip(v)) tips[v] = 1;
    if (!stack.empty()) tips[stack.back().first] += tips[v];
  }
}

// Collects the clusters of one tree after another. Children are visited
// heaviest first and a node inherits the word buffer of its first finished
// child, so only O(log n) buffers are alive at once even on caterpillars.
struct Collector {
  ClusterSet& set;
  ClusterIndex index;
  BufferPool pool;
  EdgeTree tree;
  std::vector<int> tips;       // per node of the current tree
  std::vector<Piece> pieceOf;  // per node; 0 marks a subtree without tips
  std::vector<std::pair<int, int>> counting;
  entry::InterruptPoll poll;

  struct Frame {
    int node, step, heavy, buffer;
  };
  std::vector<Frame> stack;

  int heaviestChild(int v) const {
    int heavy = 0;
    for (int i = 1; i < tree.degree(v); ++i)
      if (tips[tree.child(v, i)] > tips[tree.child(v, heavy)]) heavy = i;
    return heavy;
  }

  // Child position visited at the given step: the heavy one, then the
  // others in list order.
  static int childAt(Frame const& f) {
    if (f.step == 0) return f.heavy;
    return f.step - 1 < f.heavy ? f.step - 1 : f.step;
  }

  int clusterId(int v, Word const* bits) {
    Word h = hashWords(bits, set.nWords);
    std::size_t free = 0;
    int found = index.find(set, bits, h, free);
    if (found >= 0) {
      ++set.frequency[found];
      return found;
    }
    int id = set.count();
    index.slot[free] = id;
    index.hash.push_back(h);
    set.frequency.push_back(1);
    set.size.push_back(tips[v]);
    appendRuns(set.runs, bits, set.nWords);
    set.runStart.push_back(set.runs.size());
    for (int i = 0; i < tree.degree(v); ++i)
      if (Piece p = pieceOf[tree.child(v, i)]) set.pieces.push_back(p);
    set.pieceStart.push_back(set.pieces.size());
    if (2 * index.hash.size() > index.slot.size()) index.grow();
    return id;
  }

  Piece finishNode(int v, int buffer) {
    if (tree.isTip(v)) {
      pool.bits(buffer)[v / kTipsPerWord] |= Word{1} << (v % kTipsPerWord);
      return -(v + 1);
    }
    if (tips[v] == 0) return 0;
    if (tips[v] == 1) {  // a single-child chain above one tip
      for (int i = 0; i < tree.degree(v); ++i)
        if (Piece p = pieceOf[tree.child(v, i)]) return p;
    }
    if (v == tree.root || tips[v] >= tree.nTip) return 0;
    return clusterId(v, pool.bits(buffer)) + 1;
  }

  // Hands a finished node's buffer to its parent's frame.
  void passUp(int buffer) {
    if (stack.empty()) {
      pool.give(buffer);
    } else if (stack.back().buffer < 0) {
      stack.back().buffer = buffer;
    } else {
      Word* up = pool.bits(stack.back().buffer);
      Word const* bits = pool.bits(buffer);
      for (int w = 0; w < set.nWords; ++w) up[w] |= bits[w];
      pool.give(buffer);
    }
  }

  void collect(rooted::EdgeList const& edge) {
    readEdgeTree(edge, tree);
    countTipsBelow(tree, tips, counting);
    pieceOf.assign(tree.nNode, 0);
    stack.assign(1, {tree.root, 0, heaviestChild(tree.root), -1});
    while (!stack.empty()) {
      Frame& top = stack.back();
      int v = top.node;
      if (top.step < tree.degree(v)) {
        int c = tree.child(v, childAt(top));
        ++top.step;
        stack.push_back({c, 0, heaviestChild(c), -1});
        continue;
      }
      int buffer = top.buffer;
      if (tree.isTip(v)) buffer = pool.take();
      poll.add(set.nWords);
      stack.pop_back();
      pieceOf[v] = finishNode(v, buffer);
      if (buffer >= 0) passUp(buffer);
    }
  }
};

}  // namespace

ClusterSet collectClusters(std::vector<rooted::EdgeList> const& edges,
                           int nTip) {
  ClusterSet set;
  set.nTip = nTip;
  set.nWords = wordsForTips(nTip);
  set.runStart.push_back(0);
  set.pieceStart.push_back(0);
  // Room for a fair share of distinct clusters up front spares regrowing.
  std::size_t expected = std::min<std::size_t>(
      edges.size() * static_cast<std::size_t>(nTip) / 4, std::size_t{1} << 20);
  Collector collector{set, ClusterIndex(expected), BufferPool{set.nWords, {}, {}}, {}, {}, {}, {}, {}, {}};
  for (auto const& edge : edges) collector.collect(edge);
  return set;
}

bool bitsetBefore(ClusterSet const& set, int a, int b) {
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
  int first = 1;  // tip of bit 0 of the current word
  for (std::size_t r = set.runStart[i]; r < set.runStart[i + 1]; ++r) {
    for (int k = 0; k < set.runs[r].length; ++k, first += kTipsPerWord) {
      for (Word w = set.runs[r].word; w != 0; w &= w - 1)
        tips.push_back(first + __builtin_ctzll(w));
    }
  }
}

}  // namespace greedy
