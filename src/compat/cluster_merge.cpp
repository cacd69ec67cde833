#include "compat/cluster_merge.h"

#include <algorithm>
#include <utility>

namespace compat {

namespace {

// A node's children as a range.
struct Kids {
  int const* first;
  int count;
};

// The children lists of a tree.
struct TreeKids {
  rooted::Tree const& tree;
  Kids operator()(int v) const {
    auto const& kids = tree.children[v];
    return {kids.data(), static_cast<int>(kids.size())};
  }
};

// The children lists the alignment laid out back to back.
struct AlignedKids {
  ClusterComparison const& cmp;
  Kids operator()(int v) const {
    const int first = cmp.childStart[v];
    return {cmp.childList.data() + first, cmp.childStart[v + 1] - first};
  }
};

// The nodes reachable from `root` in preorder, children in list order. The
// walks below run forwards over such a list for what flows down the tree
// and backwards for what flows up, where every node comes after its
// children; each node is pushed once on an explicit stack.
template <class KidsOf>
void listPreorder(int root, KidsOf kidsOf, std::vector<int>& stack,
                  std::vector<int>& order) {
  order.clear();
  stack.assign(1, root);
  while (!stack.empty()) {
    const int v = stack.back();
    stack.pop_back();
    order.push_back(v);
    const Kids kids = kidsOf(v);
    for (int i = kids.count - 1; i >= 0; --i) stack.push_back(kids.first[i]);
  }
}

// Groups `order` by key[v] in 0..nKeys-1: a counting sort, which keeps the
// alignment linear.
void bucketNodes(std::vector<int> const& order, std::vector<int> const& key,
                 int nKeys, NodeBuckets& b) {
  b.start.assign(static_cast<std::size_t>(nKeys) + 1, 0);
  for (int v : order) ++b.start[key[v] + 1];
  for (int k = 0; k < nKeys; ++k) b.start[k + 1] += b.start[k];
  b.nodes.resize(order.size());
  b.fill.assign(b.start.begin(), b.start.end() - 1);
  for (int v : order) b.nodes[b.fill[key[v]]++] = v;
}

// Depth-first ranks of the tips of `tree` (0 for a tip it does not reach)
// and the number of tips below each node reached.
void rankTips(rooted::Tree& tree, ClusterComparison& work) {
  std::fill(tree.leafRank.begin(), tree.leafRank.end(), 0);
  auto const& order = work.rankedPreorder;
  listPreorder(tree.root, TreeKids{tree}, work.stack, work.rankedPreorder);
  int counter = 0;
  for (int v : order) {
    const int tip = tree.label[v];
    tree.leafCount[v] = tip > 0;
    if (tip > 0) tree.leafRank[tip] = ++counter;
  }
  for (std::size_t k = order.size() - 1; k > 0; --k)
    tree.leafCount[tree.parent[order[k]]] += tree.leafCount[order[k]];
}

// Widens the tip labels that bound p's cluster on either side by those of
// its child v, comparing by position in the reference order.
void widenBounds(TipBounds& b, std::vector<int> const& position, int p, int v) {
  if (position[b.leftTip[v]] < position[b.leftTip[p]]) b.leftTip[p] = b.leftTip[v];
  if (position[b.rightTip[p]] < position[b.rightTip[v]]) b.rightTip[p] = b.rightTip[v];
}

void sizeBounds(TipBounds& b, rooted::Tree const& tree) {
  b.leftTip.resize(rooted::slotCount(tree.nNode));
  b.rightTip.resize(rooted::slotCount(tree.nNode));
}

void startBounds(TipBounds& b, rooted::Tree const& tree, int v) {
  const int tip = tree.label[v];
  b.leftTip[v] = tip != 0 ? tip : tree.nTip + 1;
  b.rightTip[v] = tip != 0 ? tip : tree.nTip + 2;
}

// Boundary tables of the aligned reference. Every node of it holds a tip,
// so the leftmost tip of a node lies in its first child and the rightmost in
// its last: the nodes whose leftmost tip is l form a path up from l that
// preorder visits top-down in a row, and those whose rightmost tip is r a
// path that postorder visits bottom-up in a row. A path is thus known by
// its tip and its top.
void referenceBoundaries(rooted::Tree& ref, ClusterComparison& cmp) {
  const int nTip = ref.nTip;
  const std::size_t tipSlots = rooted::slotCount(nTip);
  // Tips the reference does not reach keep position 0 and no path, which
  // the classification reports.
  cmp.position.assign(tipSlots, 0);
  cmp.position[nTip + 1] = nTip + 1;
  cmp.position[nTip + 2] = -1;
  cmp.tipNode.assign(tipSlots, -1);
  cmp.leftTop.assign(tipSlots, -1);
  cmp.rightTop.assign(tipSlots, -1);
  cmp.reference.assign(rooted::slotCount(ref.nNode),
                       ReferenceNode{0, 0, -1, -1, 1, -1});
  listPreorder(ref.root, AlignedKids{cmp}, cmp.stack, cmp.preorder);
  auto const& order = cmp.preorder;
  TipBounds& bounds = cmp.referenceBounds;
  sizeBounds(bounds, ref);
  const int nReached = static_cast<int>(order.size());

  int tips = 0;
  int counters = 0;
  for (int k = 0; k < nReached; ++k) {
    const int v = order[k];
    ReferenceNode& node = cmp.reference[v];
    node.preorder = k;
    node.counterStart = counters;
    const Kids kids = AlignedKids{cmp}(v);
    counters += kids.count;
    for (int i = 0; i < kids.count; ++i) {
      cmp.reference[kids.first[i]].depth = node.depth + 1;
      cmp.reference[kids.first[i]].childPos = i;
    }
    startBounds(bounds, ref, v);
    const int tip = ref.label[v];
    if (tip != 0) {
      cmp.position[tip] = ++tips;
      cmp.tipNode[tip] = v;
    }
  }
  cmp.postorder.resize(nReached);
  for (int k = nReached - 1; k >= 0; --k) {
    const int v = order[k];
    ReferenceNode& node = cmp.reference[v];
    // Nodes before v in preorder, less its ancestors, plus its descendants.
    node.postorder = k - node.depth + node.size - 1;
    cmp.postorder[node.postorder] = v;
    // Below the tip upwards, so the last node written is the top.
    cmp.leftTop[bounds.leftTip[v]] = v;
    cmp.rightTop[bounds.rightTip[v]] = v;
    if (k > 0) {
      const int p = ref.parent[v];
      cmp.reference[p].size += node.size;
      widenBounds(bounds, cmp.position, p, v);
    }
  }
  cmp.startCount.assign(counters, 0);
  cmp.endCount.assign(counters, 0);
  cmp.compatibleCount = 0;
}

[[noreturn]] void pathOutOfRange(int k, int size) {
  Rcpp::stop("Internal error: node ID %d out of range (depth vector size %d)",
             k, size);
}

// Position k up the path from `tipNode` to `top`: k steps from the tip.
int pathStep(ClusterComparison const& cmp, int tipNode, int top, int k) {
  const int size = cmp.reference[tipNode].depth - cmp.reference[top].depth + 1;
  if (k < 0 || k >= size) pathOutOfRange(k, size);
  return k;
}

// Class of the node v of `tree`, whose cluster lies between the tips l and
// r of the reference order; counts the run of a compatible cluster.
ClusterClass classifyNode(rooted::Tree const& tree, rooted::Tree const& ref,
                          ClusterComparison& cmp, int v) {
  const int l = cmp.treeBounds.leftTip[v];
  const int r = cmp.treeBounds.rightTip[v];
  if (cmp.position[r] - cmp.position[l] + 1 != tree.leafCount[v])
    return kIncompatible;
  // Only a tip that the reference does not reach has no path.
  if (cmp.leftTop[l] < 0 || cmp.rightTop[r] < 0) pathOutOfRange(-1, 0);
  int L = cmp.leftTop[l];
  int R = cmp.rightTop[r];
  const int dL = cmp.reference[L].depth;
  const int dR = cmp.reference[R].depth;
  if (dL < dR) {
    // L moves down its path to the depth of R.
    const int tip = cmp.tipNode[l];
    const int d = cmp.reference[tip].depth;
    if (d < dR) return kIncompatible;
    L = cmp.preorder[cmp.reference[tip].preorder - pathStep(cmp, tip, L, d - dR)];
  } else {
    const int tip = cmp.tipNode[r];
    const int d = cmp.reference[tip].depth;
    if (d < dL) return kIncompatible;
    R = cmp.postorder[cmp.reference[tip].postorder + pathStep(cmp, tip, R, d - dL)];
  }
  if (L == R) return kPresent;
  const int P = ref.parent[L];
  if (P < 0 || P != ref.parent[R]) return kIncompatible;
  const int base = cmp.reference[P].counterStart;
  ++cmp.startCount[base + cmp.reference[L].childPos];
  ++cmp.endCount[base + cmp.reference[R].childPos];
  ++cmp.compatibleCount;
  return kCompatible;
}

// Orders the children of `reference` so that its depth-first tip order
// follows the tip ranks of `tree` wherever the two trees allow; nodes
// without ranked tips drop out. Ranks the tips of `tree` (leafRank,
// leafCount) on the way unless told they are ranked already.
void alignChildren(rooted::Tree& tree, rooted::Tree& reference,
                   ClusterComparison& work, ReferenceUse use, TreeRanks ranks) {
  if (ranks == TreeRanks::fresh) rankTips(tree, work);
  const int nTip = reference.nTip;
  std::copy(tree.leafRank.begin() + 1, tree.leafRank.begin() + nTip + 1,
            reference.leafRank.begin() + 1);

  // minRank: the smallest rank in `tree` among each node's tips.
  auto& order = work.alignOrder;
  listPreorder(reference.root, TreeKids{reference}, work.stack, order);
  for (int v : order) {
    const int tip = reference.label[v];
    reference.minRank[v] = tip >= 1 ? reference.leafRank[tip] : nTip + 1;
  }
  for (std::size_t k = order.size() - 1; k > 0; --k) {
    int& above = reference.minRank[reference.parent[order[k]]];
    above = std::min(above, reference.minRank[order[k]]);
  }
  // The order of nodes within one rank does not matter: they have
  // different parents. The root is first and takes no place.
  order.erase(order.begin());
  // Children by smallest rank, laid out back to back per parent; nodes
  // without a ranked tip (rank 0 or nTip + 1) fall out of the tree.
  bucketNodes(order, reference.minRank, nTip + 2, work.byRank);
  auto const& sorted = work.byRank.nodes;
  const int first = work.byRank.start[1];
  const int last = work.byRank.start[nTip + 1];
  work.childStart.assign(rooted::slotCount(reference.nNode) + 1, 0);
  for (int k = first; k < last; ++k) ++work.childStart[reference.parent[sorted[k]] + 1];
  for (int v = 0; v < reference.nNode + rooted::kSpareSlots; ++v)
    work.childStart[v + 1] += work.childStart[v];
  work.childList.resize(last - first);
  work.byRank.fill.assign(work.childStart.begin(), work.childStart.end() - 1);
  for (int k = first; k < last; ++k)
    work.childList[work.byRank.fill[reference.parent[sorted[k]]]++] = sorted[k];

  if (use == ReferenceUse::comparedOnly) return;
  // Every node the walk met takes its new list, empty for one whose
  // children all dropped out.
  const AlignedKids aligned{work};
  auto reorder = [&](int v) {
    const Kids kids = aligned(v);
    reference.children[v].assign(kids.first, kids.first + kids.count);
  };
  reorder(reference.root);
  for (int v : order) reorder(v);
}

// Classifies every node of `tree` against the aligned `reference`, and
// counts the runs of children the compatible clusters span.
void classifyClusters(rooted::Tree& tree, rooted::Tree& reference,
                      ClusterComparison& cmp) {
  referenceBoundaries(reference, cmp);
  cmp.nodeClass.assign(rooted::slotCount(tree.nNode), kUnreached);
  // The ranking walk listed the nodes of `tree` in preorder; backwards,
  // each node comes after all of its children.
  auto const& order = cmp.rankedPreorder;
  sizeBounds(cmp.treeBounds, tree);
  for (int v : order) startBounds(cmp.treeBounds, tree, v);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const int v = *it;
    cmp.nodeClass[v] = classifyNode(tree, reference, cmp, v);
    if (v != tree.root) widenBounds(cmp.treeBounds, cmp.position, tree.parent[v], v);
  }
}

}  // namespace

void compareClusters(rooted::Tree& tree, rooted::Tree& reference,
                     ClusterComparison& cmp, ReferenceUse use, TreeRanks ranks) {
  alignChildren(tree, reference, cmp, use, ranks);
  classifyClusters(tree, reference, cmp);
}

MergeCount mergeClusters(rooted::Tree& merged, ClusterComparison const& cmp) {
  // The new nodes take the slots after the reference's, with the values of
  // fresh slots; nodes whose children no run touches stay as they are.
  const int nReference = merged.nNode;
  const int allocated = nReference + cmp.compatibleCount;
  rooted::growTree(merged, allocated);

  std::vector<int> kids;
  int next = nReference;
  for (int v = 0; v < nReference; ++v) {
    const int base = cmp.reference[v].counterStart;
    if (base < 0) continue;
    const int count = cmp.childStart[v + 1] - cmp.childStart[v];
    if (std::all_of(cmp.startCount.begin() + base,
                    cmp.startCount.begin() + base + count,
                    [](int n) { return n == 0; }))
      continue;
    kids.swap(merged.children[v]);
    merged.children[v].clear();
    if (static_cast<int>(kids.size()) != count)
      Rcpp::stop("Internal error: node %d was merged without its aligned children", v);
    int open = v;  // innermost open node below v
    for (int i = 0; i < count; ++i) {
      for (int k = cmp.startCount[base + i]; k > 0; --k) {
        // The counts add up to compatibleCount, so next < allocated here.
        const int x = next++;
        merged.nodeMark[x] = 1;
        merged.parent[x] = open;
        merged.children[open].push_back(x);
        open = x;
      }
      merged.children[open].push_back(kids[i]);
      merged.parent[kids[i]] = open;
      for (int k = cmp.endCount[base + i]; k > 0; --k) {
        if (open == v)
          Rcpp::stop("Internal error: cluster runs below node %d are not nested",
                     v);
        open = merged.parent[open];
      }
    }
  }
  return MergeCount{next, allocated};
}

void contractTree(rooted::Tree const& tree,
                  std::vector<unsigned char> const& retain, rooted::Tree& out) {
  std::vector<int> newIndex(rooted::slotCount(tree.nNode), -1);
  int kept = 0;
  for (int v = 0; v < tree.nNode; ++v)
    if (retain[v] || v == tree.root) newIndex[v] = kept++;

  rooted::resetTree(out, tree.nTip, kept);
  for (int v = 0; v < tree.nNode; ++v) {
    if (newIndex[v] < 0) continue;
    out.label[newIndex[v]] = tree.label[v];
    out.nodeMark[newIndex[v]] = tree.nodeMark[v];
  }
  for (int t = 1; t <= tree.nTip; ++t) {
    const int old = tree.leafNode[t];
    out.leafNode[t] = old >= 0 && old < tree.nNode ? newIndex[old] : -1;
  }
  out.root = newIndex[tree.root];

  // Preorder, carrying the new index of the nearest kept ancestor; each kept
  // node becomes the next child of that ancestor. out.parent gathers the
  // links first so that every children list is sized once.
  std::vector<int> order;  // kept nodes (new indices) in preorder
  order.reserve(kept);
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(tree.root, out.root);
  while (!stack.empty()) {
    auto [v, above] = stack.back();
    stack.pop_back();
    if (v != tree.root && newIndex[v] >= 0) {
      out.parent[newIndex[v]] = above;
      order.push_back(newIndex[v]);
      above = newIndex[v];
    }
    auto const& kids = tree.children[v];
    for (auto c = kids.rbegin(); c != kids.rend(); ++c)
      stack.emplace_back(*c, above);
  }
  std::vector<int> childCount(rooted::slotCount(kept), 0);
  for (int c : order) ++childCount[out.parent[c]];
  for (int u = 0; u < kept; ++u)
    if (childCount[u] > 0) out.children[u].reserve(childCount[u]);
  for (int c : order) out.children[out.parent[c]].push_back(c);
}

}  // namespace compat
