#include "local/local_consensus.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "entry/interrupt_poll.h"
#include "local/unanimous_triplets.h"
#include "platform/platform.h"
#include "tree/edge_input.h"

namespace {

using local::TipMask;

constexpr char routine[] = "localConsensus";
constexpr int maxTips = 20;

// Bit counting without relying on a processor instruction the build may not
// enable; it sits in the programme's inner loop.
int tipCount(TipMask s) {
  s = s - ((s >> 1) & 0x55555555u);
  s = (s & 0x33333333u) + ((s >> 2) & 0x33333333u);
  s = (s + (s >> 4)) & 0x0F0F0F0Fu;
  return static_cast<int>((s * 0x01010101u) >> 24);
}
int lowestBit(TipMask s) { return __builtin_ctz(s); }

// The pieces a node over the tip set S must keep together: tips x and y are
// joined when some z of S makes xy|z unanimous, and each connected part
// (listed by its lowest tip) has to lie inside one child of the node.
struct Components {
  int count = 0;  // recorded components
  TipMask tips[maxTips] = {};
};

// cost has 2^nTip entries, entry S for the tip set whose bit i is tip i + 1.
// Sets of components of one S are masks over their positions in
// Components::tips (bit i for component i).
struct Programme {
  int nTip = 0;
  bool minNodes = false;
  std::vector<TipMask> unanimous;  // see local::unanimousTriplets
  std::vector<TipMask> partners;   // [x]: the tips y > x with some xy|z unanimous
  std::vector<int> cost;           // best cost of a subtree on each tip set
  entry::InterruptPoll poll;
};

// With minNodes, single tips are not recorded: they hang from the node
// itself.
Components findComponents(Programme const& p, TipMask s) {
  const std::size_t n = static_cast<std::size_t>(p.nTip);
  TipMask neighbours[maxTips] = {};
  for (TipMask xs = s; xs; xs &= xs - 1) {
    const int x = lowestBit(xs);
    for (TipMask ys = p.partners[x] & s; ys; ys &= ys - 1) {
      const int y = lowestBit(ys);
      if (p.unanimous[x * n + y] & s) {
        neighbours[x] |= TipMask{1} << y;
        neighbours[y] |= TipMask{1} << x;
      }
    }
  }
  Components out;
  const int smallest = p.minNodes ? 2 : 1;
  for (TipMask left = s; left;) {
    TipMask part = left & (~left + 1);
    for (TipMask frontier = part; frontier;) {
      const TipMask added = neighbours[lowestBit(frontier)] & ~part;
      frontier &= frontier - 1;
      part |= added;
      frontier |= added;
    }
    left &= ~part;
    if (tipCount(part) >= smallest) out.tips[out.count++] = part;
  }
  return out;
}

// Cost of a child on the tips t of a node over k tips: its subtree, plus,
// when counting resolved triplets, the triplets xy|z with x, y in t and z
// outside it.
int childCost(Programme const& p, TipMask t, int k) {
  int c = p.cost[t];
  if (!p.minNodes) {
    const int size = tipCount(t);
    c += size * (size - 1) / 2 * (k - size);
  }
  return c;
}

bool onlyOneComponentCoversAll(Components const& comps, TipMask s) {
  return comps.count == 1 && comps.tips[0] == s;
}

// The node over S gets children made from its components: one at a time as
// a child of its own, the rest either as one further child or split again
// (the writer below makes that walk with its choices). Over the components
// in H, the walk peels every component but those of one rest R (two or
// more components, not all of H) that becomes a single child, or peels
// them all, so the cheapest walk costs
//   groupCost(H) = sum over H of single  +  min(0, min over R of gain(R)),
//   gain(R) = childCost(tips of R) - sum over R of single.
// A rest of single tips only never gains: their own costs are 0 while the
// rest adds the positive penalty of its triplets (single-tip components
// exist only when triplets are counted). So only rests holding one of the
// larger components are visited: visit(larger positions in R, single tips
// in R, gain).
struct ComponentCosts {
  int single[maxTips] = {};  // childCost of each component
  int penalty[maxTips + 1] = {};  // triplets leaving a child of t tips
  TipMask larger = 0;  // positions of the components of two or more tips
  int positionOfTip[maxTips] = {};  // of each single-tip component
};

ComponentCosts componentCosts(Programme const& p, Components const& comps, int k) {
  ComponentCosts cc;
  for (int t = 0; t <= k; ++t)
    cc.penalty[t] = p.minNodes ? 0 : t * (t - 1) / 2 * (k - t);
  for (int i = 0; i < comps.count; ++i) {
    cc.single[i] = childCost(p, comps.tips[i], k);
    if (tipCount(comps.tips[i]) > 1)
      cc.larger |= TipMask{1} << i;
    else
      cc.positionOfTip[lowestBit(comps.tips[i])] = i;
  }
  return cc;
}

template <typename Visit>
void forEachGainingRest(Programme& p, Components const& comps,
                        ComponentCosts const& cc, TipMask h, Visit visit) {
  constexpr int maxLarger = maxTips / 2;
  int largeAt[maxLarger];
  int nLarge = 0;
  for (TipMask ls = h & cc.larger; ls; ls &= ls - 1) largeAt[nLarge++] = lowestBit(ls);
  if (nLarge == 0) return;
  TipMask loneTips = 0;
  for (TipMask ls = h & ~cc.larger; ls; ls &= ls - 1) loneTips |= comps.tips[lowestBit(ls)];
  const int nLone = tipCount(loneTips);
  const int members = tipCount(h);

  // Over subsets r of the larger components in h: their positions, tips,
  // tip count and summed cost, each from r without its lowest member.
  TipMask position[1 << maxLarger], tips[1 << maxLarger];
  int size[1 << maxLarger], summed[1 << maxLarger];
  position[0] = tips[0] = 0;
  size[0] = summed[0] = 0;
  const unsigned largeSets = 1u << nLarge;
  for (unsigned r = 1; r < largeSets; ++r) {
    const unsigned rest = r & (r - 1);
    const int i = largeAt[lowestBit(r)];
    position[r] = position[rest] | (TipMask{1} << i);
    tips[r] = tips[rest] | comps.tips[i];
    size[r] = size[rest] + tipCount(comps.tips[i]);
    summed[r] = summed[rest] + cc.single[i];
    const int inR = tipCount(r);
    const bool allLarge = r == largeSets - 1;
    // Every subset of the single tips, the full one last.
    for (TipMask lone = loneTips;; lone = (lone - 1) & loneTips) {
      const int lones = tipCount(lone);
      if (inR + lones >= 2 && !(allLarge && lones == nLone) && inR + lones < members)
        visit(position[r], lone,
              p.cost[tips[r] | lone] + cc.penalty[size[r] + lones] - summed[r]);
      if (lone == 0) break;
    }
  }
  p.poll.add(static_cast<std::int64_t>(largeSets) << nLone);
}

int groupingCost(Programme& p, Components const& comps, int k) {
  const int c = comps.count;
  if (c == 0) return 0;
  // A single tip costs 0 as a child: no subtree, no triplet leaves it.
  int sumAll = 0;
  bool anyLarger = false;
  for (int i = 0; i < c; ++i) {
    if (tipCount(comps.tips[i]) > 1) {
      sumAll += childCost(p, comps.tips[i], k);
      anyLarger = true;
    }
  }
  if (c < 3 || !anyLarger) return sumAll;
  int best = 0;
  forEachGainingRest(p, comps, componentCosts(p, comps, k), (TipMask{1} << c) - 1,
                     [&best](TipMask, TipMask, int gain) {
                       best = gain < best ? gain : best;
                     });
  return sumAll + best;
}

// Fills cost[] for every set of two or more tips; false when some set has
// unanimous triplets no tree can display.
bool fillCosts(Programme& p) {
  const TipMask all = (TipMask{1} << p.nTip) - 1;
  const int nodeCost = p.minNodes ? 1 : 0;
  for (TipMask s = 1; s <= all; ++s) {
    const int k = tipCount(s);
    if (k < 2) continue;
    Components comps = findComponents(p, s);
    if (onlyOneComponentCoversAll(comps, s)) return false;
    p.cost[s] = nodeCost + groupingCost(p, comps, k);
    p.poll.add(static_cast<std::int64_t>(k) * k);
  }
  return true;
}

// The children of the node over S, in printing order, each a tip set (a
// single tip prints as its number).
std::vector<TipMask> childrenOf(Programme& p, TipMask s) {
  std::vector<TipMask> children;
  if (p.nTip < 2) {
    // No programme ran: a lone tip is a leaf only when nodes are counted.
    if (p.minNodes)
      for (TipMask t = s; t; t &= t - 1) children.push_back(t & (~t + 1));
    return children;
  }
  const int k = tipCount(s);
  Components comps = findComponents(p, s);
  if (p.minNodes) {
    TipMask loose = s;
    for (int i = 0; i < comps.count; ++i) loose &= ~comps.tips[i];
    for (TipMask t = loose; t; t &= t - 1) children.push_back(t & (~t + 1));
  }
  const int c = comps.count;
  if (c == 1) children.push_back(comps.tips[0]);
  if (c < 2) return children;

  // The walk over the components: -P means component P and then the rest
  // as one child, +P component P and then the rest split again. Strict
  // improvements only, so the first position wins ties, and a rest costing
  // the same as one child or as a split becomes one child.
  ComponentCosts cc = componentCosts(p, comps, k);
  auto tipsOf = [&comps](TipMask h) {
    TipMask t = 0;
    for (; h; h &= h - 1) t |= comps.tips[lowestBit(h)];
    return t;
  };
  auto choiceAt = [&](TipMask h) {
    // withoutGain[l]: min(0, best gain) over the rests of h without l.
    int withoutGain[maxTips] = {};
    forEachGainingRest(p, comps, cc, h, [&](TipMask largeIn, TipMask lone, int gain) {
      if (gain >= 0) return;
      TipMask in = largeIn;
      for (; lone; lone &= lone - 1) in |= TipMask{1} << cc.positionOfTip[lowestBit(lone)];
      const TipMask out = h & ~in;
      if (tipCount(out) < 2) return;
      for (TipMask ls = out; ls; ls &= ls - 1) {
        int& w = withoutGain[lowestBit(ls)];
        w = gain < w ? gain : w;
      }
    });
    int sumH = 0;
    for (TipMask ls = h; ls; ls &= ls - 1) sumH += cc.single[lowestBit(ls)];
    int g = INT_MAX;
    int pick = 0;
    for (TipMask ls = h; ls; ls &= ls - 1) {
      const int l = lowestBit(ls);
      const TipMask one = TipMask{1} << l;
      const TipMask other = h ^ one;
      const int c1 = cc.single[l];
      const int c2 = childCost(p, tipsOf(other), k);
      const int g2 = tipCount(other) == 1 ? cc.single[lowestBit(other)]
                                          : sumH - c1 + withoutGain[l];
      if (c2 < g2) {
        if (c1 + c2 < g) {
          g = c1 + c2;
          pick = -static_cast<int>(one);
        }
      } else if (c1 + g2 < g) {
        g = c1 + g2;
        pick = g2 == c2 ? -static_cast<int>(one) : static_cast<int>(one);
      }
    }
    return pick;
  };

  TipMask mask = (TipMask{1} << c) - 1;
  for (;;) {
    const int v = choiceAt(mask);
    const TipMask peeled = static_cast<TipMask>(v < 0 ? -v : v);
    children.push_back(tipsOf(peeled));
    mask &= ~peeled;
    if (v < 0) {
      children.push_back(tipsOf(mask));
      break;
    }
  }
  return children;
}

// Recursion depth is at most nTip (20): every child has fewer tips.
std::string writeSubset(Programme& p, TipMask s) {
  std::vector<TipMask> children = childrenOf(p, s);
  std::vector<std::string> texts;
  texts.reserve(children.size());
  for (TipMask child : children)
    texts.push_back(tipCount(child) == 1 ? std::to_string(lowestBit(child) + 1)
                                         : writeSubset(p, child));
  if (texts.empty()) return std::string();
  if (texts.size() == 1) return texts[0];
  std::string out = "(";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out += ',';
    out += texts[i];
  }
  out += ')';
  return out;
}

// The cost table is the only one that grows as 2^nTip; everything else is
// bounded by nTip^2 entries or lives on the stack.
void checkTableMemory(int nTip) {
  const std::uint64_t bytes = (std::uint64_t{1} << nTip) * sizeof(int);
  const double physical = platform::physicalMemory();
  if (physical > 0 && bytes > physical)
    Rcpp::stop("%s: the cost table of %d tips needs %.0f bytes, more than "
               "the %.0f bytes of physical memory",
               routine, nTip, static_cast<double>(bytes),
               static_cast<double>(physical));
}

}  // namespace

std::string localConsensus(Rcpp::List trees, int nTip, bool minNodes) {
  if (nTip > maxTips)
    Rcpp::stop("localConsensus: n > 20 not supported (exact-exponential)");
  return local::localConsensus(rooted::readEdgeMatrices(trees, nTip, routine), nTip,
                               minNodes);
}

std::string local::localConsensus(std::vector<rooted::EdgeList> const& edges, int nTip,
                                  bool minNodes) {
  if (nTip > maxTips)
    Rcpp::stop("localConsensus: n > 20 not supported (exact-exponential)");
  for (std::size_t i = 0; i < edges.size(); ++i)
    if (!rooted::inPreorder(edges[i]))
      Rcpp::stop("%s: tree %d: the rows are not in preorder (every edge must "
                 "come after the edge into its parent)",
                 routine, static_cast<int>(i + 1));
  checkTableMemory(nTip);

  Programme p;
  p.nTip = nTip;
  p.minNodes = minNodes;
  p.unanimous = local::unanimousTriplets(edges, nTip, p.poll);
  p.partners.assign(nTip, 0);
  for (int x = 0; x < nTip; ++x)
    for (int y = x + 1; y < nTip; ++y)
      if (p.unanimous[static_cast<std::size_t>(x) * nTip + y])
        p.partners[x] |= TipMask{1} << y;
  const std::size_t entries = std::size_t{1} << nTip;
  p.cost.assign(entries, 0);
  if (nTip >= 2 && !fillCosts(p)) return std::string();
  return writeSubset(p, static_cast<TipMask>(entries - 1));
}
