#include "compat/greedy_clusters.h"

#include "tree/rooted_tree.h"

#include <algorithm>
#include <unordered_set>

namespace greedy {

namespace {

std::size_t hashRuns(Run const* first, Run const* last) {
  Word h = 0x243F6A8885A308D3ull;
  for (; first != last; ++first) {
    h = (h ^ first->word) * 0x9E3779B97F4A7C15ull;
    h = (h ^ static_cast<Word>(first->length)) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  return static_cast<std::size_t>(h);
}

struct RunsHash {
  ClusterSet const* set;
  std::size_t operator()(int i) const {
    Run const* r = set->runs.data();
    return hashRuns(r + set->runStart[i], r + set->runStart[i + 1]);
  }
};

struct RunsEqual {
  ClusterSet const* set;
  bool operator()(int a, int b) const {
    Run const* r = set->runs.data();
    std::size_t na = set->runStart[a + 1] - set->runStart[a];
    std::size_t nb = set->runStart[b + 1] - set->runStart[b];
    return na == nb &&
           std::equal(r + set->runStart[a], r + set->runStart[a + 1],
                      r + set->runStart[b], [](Run const& x, Run const& y) {
                        return x.word == y.word && x.length == y.length;
                      });
  }
};

using ClusterIndex = std::unordered_set<int, RunsHash, RunsEqual>;

void appendRuns(std::vector<Run>& runs, Word const* bits, int nWords) {
  for (int w = 0; w < nWords; ++w) {
    if (w > 0 && runs.back().word == bits[w])
      ++runs.back().length;
    else
      runs.push_back({bits[w], 1});
  }
}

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
std::vector<int> tipsBelow(rooted::Tree const& tree) {
  std::vector<int> tips(tree.nNode + 5, 0);
  std::vector<std::pair<int, int>> stack{{tree.root, -1}};
  while (!stack.empty()) {
    auto& top = stack.back();
    int v = top.first;
    if (++top.second < static_cast<int>(tree.children[v].size())) {
      stack.emplace_back(tree.children[v][top.second], -1);
      continue;
    }
    stack.pop_back();
    if (tree.label[v] >= 1) tips[v] = 1;
    if (!stack.empty()) tips[stack.back().first] += tips[v];
  }
  return tips;
}

// One tree's walk. Children are visited heaviest first and a node inherits
// the word buffer of its first finished child, so only O(log n) buffers are
// alive at once even on caterpillars.
struct TreeWalk {
  rooted::Tree const& tree;
  std::vector<int> const& tips;
  ClusterSet& set;
  ClusterIndex& index;
  BufferPool& pool;
  std::vector<Piece> pieceOf;  // per node; 0 marks a subtree without tips

  struct Frame {
    int node, step, heavy, buffer;
  };

  int heaviestChild(int v) const {
    auto const& kids = tree.children[v];
    int heavy = 0;
    for (int i = 1; i < static_cast<int>(kids.size()); ++i)
      if (tips[kids[i]] > tips[kids[heavy]]) heavy = i;
    return heavy;
  }

  // Child position visited at the given step: the heavy one, then the
  // others in list order.
  static int childAt(Frame const& f) {
    if (f.step == 0) return f.heavy;
    return f.step - 1 < f.heavy ? f.step - 1 : f.step;
  }

  int clusterId(int v, Word const* bits) {
    int id = set.count();
    set.frequency.push_back(1);
    appendRuns(set.runs, bits, set.nWords);
    set.runStart.push_back(set.runs.size());
    auto found = index.insert(id);
    if (!found.second) {
      set.frequency.pop_back();
      set.runStart.pop_back();
      set.runs.resize(set.runStart.back());
      ++set.frequency[*found.first];
      return *found.first;
    }
    set.size.push_back(tips[v]);
    for (int c : tree.children[v])
      if (pieceOf[c] != 0) set.pieces.push_back(pieceOf[c]);
    set.pieceStart.push_back(set.pieces.size());
    return id;
  }

  Piece finishNode(int v, int buffer) {
    if (tree.label[v] >= 1) {
      int t = tree.label[v] - 1;
      pool.bits(buffer)[t / kTipsPerWord] |= Word{1} << (t % kTipsPerWord);
      return -tree.label[v];
    }
    if (tips[v] == 0) return 0;
    if (tips[v] == 1) {  // a single-child chain above one tip
      for (int c : tree.children[v])
        if (pieceOf[c] != 0) return pieceOf[c];
    }
    if (v == tree.root || tips[v] >= tree.nTip) return 0;
    return clusterId(v, pool.bits(buffer)) + 1;
  }

  void run() {
    pieceOf.assign(tree.nNode + 5, 0);
    std::vector<Frame> stack{{tree.root, 0, heaviestChild(tree.root), -1}};
    while (!stack.empty()) {
      Frame& top = stack.back();
      int v = top.node;
      if (top.step < static_cast<int>(tree.children[v].size())) {
        int c = tree.children[v][childAt(top)];
        ++top.step;
        stack.push_back({c, 0, heaviestChild(c), -1});
        continue;
      }
      int buffer = top.buffer;
      if (tree.label[v] >= 1 && buffer < 0) buffer = pool.take();
      stack.pop_back();
      pieceOf[v] = finishNode(v, buffer);
      if (buffer < 0) continue;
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
  }
};

}  // namespace

ClusterSet collectClusters(std::vector<Rcpp::IntegerMatrix> const& edges,
                           int nTip) {
  ClusterSet set;
  set.nTip = nTip;
  set.nWords = wordCount(nTip);
  set.runStart.push_back(0);
  set.pieceStart.push_back(0);
  ClusterIndex index(1024, RunsHash{&set}, RunsEqual{&set});
  BufferPool pool{set.nWords, {}, {}};
  for (auto const& edge : edges) {
    rooted::Tree tree = rooted::buildTreeFromEdge(edge, nTip);
    std::vector<int> tips = tipsBelow(tree);
    TreeWalk{tree, tips, set, index, pool, {}}.run();
  }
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

void expandCluster(ClusterSet const& set, int i, std::vector<Word>& bits) {
  bits.clear();
  for (std::size_t r = set.runStart[i]; r < set.runStart[i + 1]; ++r)
    bits.insert(bits.end(), set.runs[r].length, set.runs[r].word);
}

}  // namespace greedy
