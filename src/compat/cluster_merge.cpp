#include "compat/cluster_merge.h"

#include <algorithm>
#include <utility>

namespace compat {

namespace {

// (node, position of the child being explored; -1 on entry)
using Frame = std::pair<int, int>;

// Depth-first walk from the root, children in list order, on an explicit
// stack: enter(v) when v is met, descend(v, c) before its child c is
// entered, finish(v, p) when v's children are done (p: v's parent in the
// walk, -1 at the root). finish may clear v's own children list.
template <class Enter, class Descend, class Finish>
void walkTree(rooted::Tree const& tree, Enter enter, Descend descend,
              Finish finish) {
  std::vector<Frame> stack;
  stack.emplace_back(tree.root, -1);
  enter(tree.root);
  while (!stack.empty()) {
    int v = stack.back().first;
    int next = stack.back().second + 1;
    if (next < static_cast<int>(tree.children[v].size())) {
      stack.back().second = next;
      int c = tree.children[v][next];
      descend(v, c);
      stack.emplace_back(c, -1);
      enter(c);
      continue;
    }
    stack.pop_back();
    finish(v, stack.empty() ? -1 : stack.back().first);
  }
}

// Nodes grouped by a key in 0..nKeys-1, each group in the order the nodes
// were given: a counting sort, which keeps the walks linear.
struct NodeBuckets {
  std::vector<int> start;  // group k: nodes[start[k]..start[k+1])
  std::vector<int> nodes;

  int size(int key) const { return start[key + 1] - start[key]; }
  int at(int key, int k) const { return nodes[start[key] + k]; }
};

NodeBuckets bucketNodes(std::vector<int> const& order,
                        std::vector<int> const& key, int nKeys) {
  NodeBuckets b;
  b.start.assign(nKeys + 1, 0);
  for (int v : order) ++b.start[key[v] + 1];
  for (int k = 0; k < nKeys; ++k) b.start[k + 1] += b.start[k];
  b.nodes.resize(order.size());
  std::vector<int> fill(b.start.begin(), b.start.end() - 1);
  for (int v : order) b.nodes[fill[key[v]]++] = v;
  return b;
}

// The boundary tables of the aligned reference: where each tip stands in
// its depth-first order, how deep each node lies, and for each tip the path
// of nodes whose leftmost (rightmost) tip it is, bottom-up.
struct Boundaries {
  std::vector<int> position;  // by label; nTip + 1 and nTip + 2 are sentinels
  std::vector<int> depth;
  std::vector<int> childPos;
  NodeBuckets leftPath;
  NodeBuckets rightPath;
};

// Widens the tip labels that bound p's cluster on either side by those of
// its child v, comparing by position in the reference order.
void widenBounds(rooted::Tree& tree, std::vector<int> const& position, int p,
                 int v) {
  if (position[tree.minRank[v]] < position[tree.minRank[p]])
    tree.minRank[p] = tree.minRank[v];
  if (position[tree.maxRank[p]] < position[tree.maxRank[v]])
    tree.maxRank[p] = tree.maxRank[v];
}

void startBounds(rooted::Tree& tree, int v) {
  const int tip = tree.label[v];
  tree.minRank[v] = tip != 0 ? tip : tree.nTip + 1;
  tree.maxRank[v] = tip != 0 ? tip : tree.nTip + 2;
}

Boundaries referenceBoundaries(rooted::Tree& ref, ClusterComparison& cmp) {
  const int nTip = ref.nTip;
  const std::size_t nodeSlots = static_cast<std::size_t>(ref.nNode) + 5;
  Boundaries b;
  // Tips the reference does not reach keep position 0; their paths are
  // empty, which the classification reports.
  b.position.assign(static_cast<std::size_t>(nTip) + 5, 0);
  b.position[nTip + 1] = nTip + 1;
  b.position[nTip + 2] = -1;
  b.depth.assign(nodeSlots, 0);
  b.childPos.assign(nodeSlots, 0);
  cmp.counterStart.assign(nodeSlots, -1);

  std::vector<int> finished;
  int counter = 0;
  int counters = 0;
  walkTree(
      ref,
      [&](int v) {
        startBounds(ref, v);
        if (ref.label[v] != 0) b.position[ref.label[v]] = ++counter;
      },
      [&](int v, int c) { b.depth[c] = b.depth[v] + 1; },
      [&](int v, int p) {
        finished.push_back(v);
        auto const& kids = ref.children[v];
        cmp.counterStart[v] = counters;
        counters += static_cast<int>(kids.size());
        for (std::size_t i = 0; i < kids.size(); ++i)
          b.childPos[kids[i]] = static_cast<int>(i);
        if (p >= 0) widenBounds(ref, b.position, p, v);
      });
  cmp.startCount.assign(counters, 0);
  cmp.endCount.assign(counters, 0);
  b.leftPath = bucketNodes(finished, ref.minRank, nTip + 3);
  b.rightPath = bucketNodes(finished, ref.maxRank, nTip + 3);
  return b;
}

// Inner nodes with no tip below them (childless inner nodes of a malformed
// matrix, and nodes above only such) hold no cluster. Left in place, one
// could stand as a first child and push a clustered sibling into a row of
// the cluster table that another cluster uses; so they are cut off.
void pruneTiplessNodes(rooted::Tree& tree) {
  bool childless = false;
  for (int v = 0; v < tree.nNode && !childless; ++v)
    childless = tree.label[v] == 0 && tree.children[v].empty();
  if (!childless) return;
  std::vector<unsigned char> hasTip(static_cast<std::size_t>(tree.nNode) + 5, 0);
  walkTree(
      tree, [&](int v) { hasTip[v] = tree.label[v] != 0; }, [](int, int) {},
      [&](int v, int p) {
        if (p >= 0 && hasTip[v]) hasTip[p] = 1;
      });
  walkTree(
      tree, [](int) {}, [](int, int) {},
      [&](int v, int) {
        auto& kids = tree.children[v];
        for (int c : kids)
          if (!hasTip[c]) tree.parent[c] = -1;
        kids.erase(std::remove_if(kids.begin(), kids.end(),
                                  [&](int c) { return !hasTip[c]; }),
                   kids.end());
      });
}

[[noreturn]] void pathOutOfRange(int k, int size) {
  Rcpp::stop("Internal error: node ID %d out of range (depth vector size %d)",
             k, size);
}

// Node at depth `depth` on the path of `tip`, whose bottom is the tip.
int nodeAtDepth(Boundaries const& b, NodeBuckets const& path, int tip,
                int depth) {
  const int k = b.depth[path.at(tip, 0)] - depth;
  if (k < 0 || k >= path.size(tip)) pathOutOfRange(k, path.size(tip));
  return path.at(tip, k);
}

// Class of the node v of `tree`, whose cluster lies between the tips l and
// r of the reference order; counts the run of a compatible cluster.
ClusterClass classifyNode(rooted::Tree const& tree, rooted::Tree const& ref,
                          Boundaries const& b, ClusterComparison& cmp, int v) {
  const int l = tree.minRank[v];
  const int r = tree.maxRank[v];
  if (b.position[r] - b.position[l] + 1 != tree.leafCount[v])
    return kIncompatible;
  // Only a tip that the reference does not reach has no path.
  if (b.leftPath.size(l) == 0 || b.rightPath.size(r) == 0) pathOutOfRange(-1, 0);
  int L = b.leftPath.at(l, b.leftPath.size(l) - 1);
  int R = b.rightPath.at(r, b.rightPath.size(r) - 1);
  const int dL = b.depth[L];
  const int dR = b.depth[R];
  if (dL < dR) {
    if (b.depth[b.leftPath.at(l, 0)] < dR) return kIncompatible;
    L = nodeAtDepth(b, b.leftPath, l, dR);
  } else {
    if (b.depth[b.rightPath.at(r, 0)] < dL) return kIncompatible;
    R = nodeAtDepth(b, b.rightPath, r, dL);
  }
  if (L == R) return kPresent;
  const int P = ref.parent[L];
  if (P < 0 || P != ref.parent[R]) return kIncompatible;
  ++cmp.startCount[cmp.counterStart[P] + b.childPos[L]];
  ++cmp.endCount[cmp.counterStart[P] + b.childPos[R]];
  ++cmp.compatibleCount;
  return kCompatible;
}

}  // namespace

void alignChildren(rooted::Tree& tree, rooted::Tree& reference) {
  tree.precompute();
  const int nTip = reference.nTip;
  std::copy(tree.leafRank.begin() + 1, tree.leafRank.begin() + nTip + 1,
            reference.leafRank.begin() + 1);

  // minRank: the smallest rank in `tree` among each node's tips.
  std::vector<int> finished;
  walkTree(
      reference,
      [&](int v) {
        const int tip = reference.label[v];
        reference.minRank[v] = tip >= 1 ? reference.leafRank[tip] : nTip + 1;
      },
      [](int, int) {},
      [&](int v, int p) {
        reference.children[v].clear();
        if (p < 0) return;
        finished.push_back(v);
        reference.minRank[p] = std::min(reference.minRank[p], reference.minRank[v]);
      });
  // Re-attach by smallest rank; nodes without a ranked tip (rank 0 or
  // nTip + 1) fall out of the tree.
  NodeBuckets byRank = bucketNodes(finished, reference.minRank, nTip + 2);
  for (int rank = 1; rank <= nTip; ++rank)
    for (int k = 0; k < byRank.size(rank); ++k) {
      int v = byRank.at(rank, k);
      reference.children[reference.parent[v]].push_back(v);
    }
}

ClusterComparison classifyClusters(rooted::Tree& tree,
                                   rooted::Tree& reference) {
  ClusterComparison cmp;
  Boundaries b = referenceBoundaries(reference, cmp);
  cmp.nodeClass.assign(static_cast<std::size_t>(tree.nNode) + 5, kUnreached);
  walkTree(
      tree, [&](int v) { startBounds(tree, v); }, [](int, int) {},
      [&](int v, int p) {
        cmp.nodeClass[v] = classifyNode(tree, reference, b, cmp, v);
        if (p >= 0) widenBounds(tree, b.position, p, v);
      });
  return cmp;
}

MergedTree mergeClusters(rooted::Tree const& reference,
                         ClusterComparison const& cmp) {
  const int allocated = reference.nNode + cmp.compatibleCount;
  rooted::Tree merged(reference.nTip, allocated);
  merged.root = reference.root;
  merged.parent[merged.root] = -1;
  int next = reference.nNode;
  for (int v = 0; v < reference.nNode; ++v) {
    merged.label[v] = reference.label[v];
    merged.nodeMark[v] = reference.nodeMark[v];
    auto const& kids = reference.children[v];
    const int base = cmp.counterStart[v];
    int open = v;  // innermost open node below v
    for (std::size_t i = 0; i < kids.size(); ++i) {
      for (int k = base < 0 ? 0 : cmp.startCount[base + i]; k > 0; --k) {
        // The counts add up to compatibleCount, so next < allocated here.
        int x = next++;
        merged.nodeMark[x] = 1;
        merged.parent[x] = open;
        merged.children[open].push_back(x);
        open = x;
      }
      merged.children[open].push_back(kids[i]);
      merged.parent[kids[i]] = open;
      for (int k = base < 0 ? 0 : cmp.endCount[base + i]; k > 0; --k) {
        if (open == v)
          Rcpp::stop("Internal error: cluster runs below node %d are not nested",
                     v);
        open = merged.parent[open];
      }
    }
  }
  std::copy(reference.leafNode.begin(), reference.leafNode.end(),
            merged.leafNode.begin());
  return MergedTree{std::move(merged), next, allocated};
}

rooted::Tree contractTree(rooted::Tree const& tree,
                          std::vector<unsigned char> const& retain) {
  std::vector<int> newIndex(static_cast<std::size_t>(tree.nNode) + 5, -1);
  int kept = 0;
  for (int v = 0; v < tree.nNode; ++v)
    if (retain[v] || v == tree.root) newIndex[v] = kept++;

  rooted::Tree out(tree.nTip, kept);
  for (int v = 0; v < tree.nNode; ++v) {
    if (newIndex[v] < 0) continue;
    out.label[newIndex[v]] = tree.label[v];
    out.nodeMark[newIndex[v]] = tree.nodeMark[v];
  }
  for (int t = 1; t <= tree.nTip; ++t) {
    int old = tree.leafNode[t];
    out.leafNode[t] = old >= 0 && old < tree.nNode ? newIndex[old] : -1;
  }
  out.root = newIndex[tree.root];

  // Preorder: (node, new index of its nearest kept ancestor).
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(tree.root, out.root);
  while (!stack.empty()) {
    auto [v, above] = stack.back();
    stack.pop_back();
    if (v != tree.root && newIndex[v] >= 0) {
      out.children[above].push_back(newIndex[v]);
      above = newIndex[v];
    }
    auto const& kids = tree.children[v];
    for (auto c = kids.rbegin(); c != kids.rend(); ++c)
      stack.emplace_back(*c, above);
  }
  for (int u = 0; u < kept; ++u)
    for (int c : out.children[u]) out.parent[c] = u;
  return out;
}

rooted::Tree starTree(int nTip) {
  rooted::Tree star(nTip, nTip + 1);
  star.root = nTip;
  for (int t = 1; t <= nTip; ++t) {
    star.label[t - 1] = t;
    star.leafNode[t] = t - 1;
    star.parent[t - 1] = nTip;
    star.children[nTip].push_back(t - 1);
  }
  return star;
}

rooted::Tree readTree(std::vector<Rcpp::IntegerMatrix> const& edges,
                      std::size_t index, int nTip) {
  if (edges[index].nrow() == 0) return starTree(nTip);
  rooted::Tree tree = rooted::buildTreeFromEdge(edges[index], nTip);
  pruneTiplessNodes(tree);
  return tree;
}

}  // namespace compat
