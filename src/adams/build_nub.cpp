#include "adams/build_nub.h"

#include <Rcpp.h>

#include <cstddef>
#include <utility>

namespace adams {

AdamsContext::AdamsContext(std::vector<AdamsTreeIndex> const& treeIndexes,
                           int n)
    : trees(static_cast<int>(treeIndexes.size())), nTip(n),
      indexes(&treeIndexes) {
  const std::size_t perTree = static_cast<std::size_t>(n) + 1;
  pathIndex.assign(perTree * trees, 0);
  sideRoot.assign(perTree * trees, 0);
  blockOf.assign(rooted::slotCount(n), -1);
  used.assign(rooted::slotCount(n), 0);
  layerStamp.assign(rooted::slotCount(n), 0);
  // A restricted tree on at most n tips has fewer than 2n nodes.
  const std::size_t positions = 2 * static_cast<std::size_t>(n) + rooted::kSpareSlots;
  valueStamp.assign(positions, 0);
  valueCode.assign(positions, 0);
}

namespace {

// What the layers of one level decide: the blocks, each with every tree's
// list of its tips, and which blocks hang off which layer's node.
//   blockLists: [block 0: list 0 | list 1 | ... | list k-1][block 1: ...]
//   block b starts at k * blockStart[b] and has blockStart[b+1] - blockStart[b]
//   tips per list.
struct LayerPlan {
  std::vector<int> blockStart;
  std::vector<int> blockLists;
  std::vector<int> layerBlocks;  // block numbers, layer after layer
  std::vector<int> layerStart;   // layer L: layerBlocks[layerStart[L] ..
                                 //   layerStart[L + 1])
  int carriedTip = 0;            // the tip left after the layers, or 0
  int restBlock = -1;            // the block that stands for the last
                                 //   layer, or -1
};

// Every tree's view of S during the layers.
struct TreeOrders {
  std::vector<int> order;       // k * s: tips by path index, per tree
  std::vector<int> heavyChild;  // k * s: heavy path positions, per tree
};

// The child of tree i's current top that holds tip x, as a restricted-node
// position: the side subtree of x when x hangs off the top, the path's next
// node otherwise.
inline int signatureValue(int const* pathIndex, int const* sideRoot,
                          int const* heavyChild, int top, int x) {
  return pathIndex[x] == top ? sideRoot[x] : heavyChild[top];
}

LayerPlan planLayers(int const* lists, int s, AdamsContext& ctx) {
  const int k = ctx.trees;
  const std::size_t perTree = static_cast<std::size_t>(ctx.nTip) + 1;
  const std::size_t span = static_cast<std::size_t>(s);
  int const* reference = lists;
  auto const& indexes = *ctx.indexes;

  TreeOrders views;
  views.order.resize(span * k);
  views.heavyChild.resize(span * k);
  for (int i = 0; i < k; ++i) {
    if (s < 2) Rcpp::stop("cons_adams: buildNub called with fewer than 2 leaves");
    restrictTree(indexes[i], lists + span * i, reference, s,
                 &ctx.pathIndex[perTree * i], &ctx.sideRoot[perTree * i],
                 &views.heavyChild[span * i], &views.order[span * i],
                 ctx.restriction);
    ctx.poll.add(s);
  }

  for (int q = 0; q < s; ++q) {
    ctx.blockOf[reference[q]] = -1;
    ctx.used[reference[q]] = 0;
  }
  LayerPlan plan;
  std::vector<int> blockSize;
  std::vector<int> cursor(k, 0), top(k, 0);
  std::vector<int> candidates, spare, code, count;
  std::vector<unsigned char> startsBlock;
  int remaining = s;
  for (;;) {
    ++ctx.layerCounter;
    candidates.clear();
    bool inOneSubtree = false;
    for (int i = 0; i < k && !inOneSubtree; ++i) {
      int const* order = &views.order[span * i];
      int const* pathIndex = &ctx.pathIndex[perTree * i];
      int const* sideRoot = &ctx.sideRoot[perTree * i];
      int& c = cursor[i];
      while (c < s && ctx.used[order[c]]) ++c;
      if (c == s) continue;
      const int t = pathIndex[order[c]];
      top[i] = t;
      int unused = 0;
      bool oneSide = true;
      for (int q = c; q < s && pathIndex[order[q]] == t; ++q) {
        int x = order[q];
        if (ctx.used[x]) continue;
        ++unused;
        oneSide = oneSide && sideRoot[x] == sideRoot[order[c]];
        if (ctx.layerStamp[x] != ctx.layerCounter) {
          ctx.layerStamp[x] = ctx.layerCounter;
          candidates.push_back(x);
        }
      }
      inOneSubtree = unused == remaining && oneSide;
    }
    // When the remaining tips all lie in one side subtree of some tree, that
    // tree's current top is not their last common ancestor, and its split of
    // them is the one inside that subtree: the rest is built as a block of
    // its own, restricted afresh.
    if (inOneSubtree) {
      plan.restBlock = static_cast<int>(blockSize.size());
      blockSize.push_back(remaining);
      for (int q = 0; q < s; ++q)
        if (!ctx.used[reference[q]]) ctx.blockOf[reference[q]] = plan.restBlock;
      break;
    }
    plan.layerStart.push_back(static_cast<int>(plan.layerBlocks.size()));

    // Product of the trees' splits of the candidates: a stable sort by each
    // tree's value, last tree first, values coded densely in order of
    // first appearance.
    const int nc = static_cast<int>(candidates.size());
    code.resize(nc);
    spare.resize(nc);
    for (int i = k - 1; i >= 0; --i) {
      int const* pathIndex = &ctx.pathIndex[perTree * i];
      int const* sideRoot = &ctx.sideRoot[perTree * i];
      int const* heavyChild = &views.heavyChild[span * i];
      const std::int64_t stamp = ++ctx.codeCounter;
      int codes = 0;
      for (int p = 0; p < nc; ++p) {
        int value = signatureValue(pathIndex, sideRoot, heavyChild, top[i],
                                   candidates[p]);
        if (ctx.valueStamp[value] != stamp) {
          ctx.valueStamp[value] = stamp;
          ctx.valueCode[value] = codes++;
        }
        code[p] = ctx.valueCode[value];
      }
      if (codes < 2) continue;
      count.assign(static_cast<std::size_t>(codes) + 1, 0);
      for (int p = 0; p < nc; ++p) ++count[code[p] + 1];
      for (int b = 1; b <= codes; ++b) count[b] += count[b - 1];
      for (int p = 0; p < nc; ++p) spare[count[code[p]]++] = candidates[p];
      candidates.swap(spare);
    }
    ctx.poll.add(static_cast<std::int64_t>(nc) * k);

    // Runs of equal signatures, compared tree by tree so that each pass
    // reads one tree's rows.
    startsBlock.assign(nc, 0);
    if (nc > 0) startsBlock[0] = 1;
    for (int i = 0; i < k; ++i) {
      int const* pathIndex = &ctx.pathIndex[perTree * i];
      int const* sideRoot = &ctx.sideRoot[perTree * i];
      int const* heavyChild = &views.heavyChild[span * i];
      int before = nc > 0 ? signatureValue(pathIndex, sideRoot, heavyChild,
                                           top[i], candidates[0])
                          : 0;
      for (int p = 1; p < nc; ++p) {
        int value = signatureValue(pathIndex, sideRoot, heavyChild, top[i],
                                   candidates[p]);
        if (value != before) startsBlock[p] = 1;
        before = value;
      }
    }
    int block = -1;
    for (int p = 0; p < nc; ++p) {
      int x = candidates[p];
      if (startsBlock[p]) {
        block = static_cast<int>(blockSize.size());
        blockSize.push_back(0);
        plan.layerBlocks.push_back(block);
      }
      ctx.blockOf[x] = block;
      ++blockSize[block];
    }
    for (int x : candidates) ctx.used[x] = 1;
    remaining -= nc;
    if (remaining <= 1) {
      if (remaining == 1)
        for (int q = 0; q < s && !plan.carriedTip; ++q)
          if (!ctx.used[reference[q]]) plan.carriedTip = reference[q];
      break;
    }
  }
  plan.layerStart.push_back(static_cast<int>(plan.layerBlocks.size()));

  // Every tree's list split by block, each keeping the tree's order.
  const int blocks = static_cast<int>(blockSize.size());
  plan.blockStart.assign(static_cast<std::size_t>(blocks) + 1, 0);
  for (int b = 0; b < blocks; ++b)
    plan.blockStart[b + 1] = plan.blockStart[b] + blockSize[b];
  plan.blockLists.resize(static_cast<std::size_t>(plan.blockStart[blocks]) * k);
  std::vector<int> fill(blocks);
  for (int i = 0; i < k; ++i) {
    std::fill(fill.begin(), fill.end(), 0);
    int const* list = lists + span * i;
    for (int q = 0; q < s; ++q) {
      int b = ctx.blockOf[list[q]];
      if (b < 0) continue;
      std::size_t at = static_cast<std::size_t>(plan.blockStart[b]) * k +
                       static_cast<std::size_t>(blockSize[b]) * i + fill[b]++;
      plan.blockLists[at] = list[q];
    }
  }
  return plan;
}

}  // namespace

// Recursion depth stays below log2(n) + 2: every block lies in a light
// subtree of some restricted tree, so it holds at most half of S.
int buildNub(int const* lists, int s, AdamsOutTree& out, AdamsContext& ctx) {
  int const* reference = lists;
  if (s == 1) return out.addTip(reference[0]);
  if (s == 2) return out.addCherry(reference[0], reference[1]);

  const LayerPlan plan = planLayers(lists, s, ctx);
  const int k = ctx.trees;
  const int blocks = static_cast<int>(plan.blockStart.size()) - 1;
  std::vector<int> blockNode(blocks);
  for (int b = 0; b < blocks; ++b) {
    int size = plan.blockStart[b + 1] - plan.blockStart[b];
    int const* blockLists =
        plan.blockLists.data() + static_cast<std::size_t>(plan.blockStart[b]) * k;
    blockNode[b] = buildNub(blockLists, size, out, ctx);
  }

  // Each layer's node is the last child of the layer before it.
  int carried = plan.restBlock >= 0 ? blockNode[plan.restBlock]
                : plan.carriedTip ? out.addTip(plan.carriedTip)
                                  : -1;
  const int layers = static_cast<int>(plan.layerStart.size()) - 1;
  for (int layer = layers - 1; layer >= 0; --layer) {
    std::vector<int> kids;
    for (int q = plan.layerStart[layer]; q < plan.layerStart[layer + 1]; ++q)
      kids.push_back(blockNode[plan.layerBlocks[q]]);
    if (carried >= 0) kids.push_back(carried);
    if (kids.empty()) Rcpp::stop("cons_adams: empty assembly step");
    carried = kids.size() == 1 ? kids[0] : out.addInternal(std::move(kids));
  }
  return carried;
}

}  // namespace adams
