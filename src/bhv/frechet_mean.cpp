// Sturm's inductive Frechet mean: the estimate moves 1/k of the way towards
// the k-th tree visited, the trees taken in random cycles. A burn-in pass
// measures the trees' spread around a first estimate, which turns the
// relative tolerance into a step length; the main pass then starts afresh.
#include "bhv/bhv_tree.h"
#include "bhv/geodesic.h"
#include "bhv/length_scale.h"
#include "bhv/split_layout.h"
#include "bhv/tree_space.h"
#include "entry/interrupt_poll.h"

#include <R_ext/Random.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

char const* const kRoutine = "cpp_bhv_mean";

// NA integers arrive as INT_MIN; a NaN tolerance would never be met nor
// missed, and a negative one never met.
void checkParameters(int nTip, int maxIter, double tol, int patience) {
  if (nTip == NA_INTEGER || nTip < 1)
    Rcpp::stop("%s: nTip must be a positive number of tips, not %s", kRoutine,
               nTip == NA_INTEGER ? "NA" : std::to_string(nTip).c_str());
  if (maxIter == NA_INTEGER)
    Rcpp::stop("%s: maxIter is NA; give a number of steps", kRoutine);
  if (patience == NA_INTEGER)
    Rcpp::stop("%s: patience is NA; give a number of steps", kRoutine);
  if (std::isnan(tol))
    Rcpp::stop("%s: tol is NaN; give a finite tolerance of 0 or more", kRoutine);
  if (tol < 0 || std::isinf(tol))
    Rcpp::stop("%s: tol must be a finite number of 0 or more, not %g", kRoutine, tol);
}

// The work of one geodesic in the poll's units: a fixed cost of a few
// hundred (a step between two four-tip trees takes about a microsecond),
// and the split comparisons and flows, which grow with the product of the
// two trees' split counts.
std::int64_t stepUnits(bhv::Tree const& from, bhv::Tree const& to) {
  return 256 + 8 * static_cast<std::int64_t>(from.splits.size() + 1) *
                   static_cast<std::int64_t>(to.splits.size() + 1) * from.nWords;
}

// Fisher-Yates from the back, one uniform draw per position.
void shuffle(std::vector<int>& order) {
  for (int i = static_cast<int>(order.size()) - 1; i >= 1; --i) {
    const double u = unif_rand();
    int j = static_cast<int>(std::floor((i + 1) * u));
    if (j > i) j = i;
    std::swap(order[i], order[j]);
  }
}

// The trees are laid out once; the mean, a new tree at every step, is laid
// out in the workspace before each geodesic.
struct Walk {
  std::vector<bhv::Tree> const& trees;
  std::vector<bhv::SplitLayout> const& layouts;
  int nTip, nWords;
  std::vector<int> order;
  bhv::Tree mean;
  int k;
  entry::InterruptPoll poll;
  bhv::GeodesicWorkspace workspace;
  bhv::Geodesic geodesic;  // the latest step's, its storage reused
  bhv::SplitLayout meanLayout;
  std::vector<int> owner;

  // Starts a pass at the first tree of a fresh order.
  void restart() {
    shuffle(order);
    mean = trees[order[0]];
    k = 1;
  }

  // The tree to visit next; each cycle after the first reshuffles.
  int nextTree() {
    const int idx = k % static_cast<int>(trees.size());
    if (idx == 0) shuffle(order);
    return order[idx];
  }

  // Moves 1/k of the way towards tree x; returns the geodesic's length.
  double stepTowards(int x) {
    poll.add(stepUnits(mean, trees[x]));
    bhv::layOutSplits(mean, meanLayout, owner);
    bhv::buildGeodesic(mean, meanLayout, trees[x], layouts[x], workspace, geodesic);
    ++k;
    bhv::treeAt(geodesic, 1.0 / k, nTip, nWords, mean);
    return bhv::geodesicLength(geodesic);
  }
};

// The step threshold: tol times the root mean square distance of the trees
// to the burn-in estimate, or tol itself when that is not positive. The
// squares are summed scaled by a power of two, which changes no bit of an
// ordinary sum and keeps distances near 1e300 from overflowing.
double stepThreshold(Walk& walk, double tol) {
  bhv::layOutSplits(walk.mean, walk.meanLayout, walk.owner);
  std::vector<double> d(walk.trees.size());
  for (std::size_t i = 0; i < d.size(); ++i) {
    walk.poll.add(stepUnits(walk.mean, walk.trees[i]));
    d[i] = bhv::geodesicDistance(walk.mean, walk.meanLayout, walk.trees[i],
                                 walk.layouts[i], walk.workspace);
  }
  const int m = static_cast<int>(d.size());
  const bhv::LengthScale scale = bhv::scaleFor(bhv::largestOf(m, [&](int i) { return d[i]; }));
  double sum = 0;
  for (double di : d) sum += (di * scale.down) * (di * scale.down);
  const double s2 = (1.0 / m) * sum;  // scaled by 2^(-2 exponent)
  const double epsilon = bhv::scaledRoot(s2, scale) * tol;
  return (s2 < 0 || !(epsilon > 0)) ? tol : epsilon;
}

}  // namespace

Rcpp::List cpp_bhv_mean(Rcpp::List memberships, Rcpp::List lengths,
                        Rcpp::List leaves, int nTip, int maxIter, double tol,
                        int patience) {
  checkParameters(nTip, maxIter, tol, patience);
  if (memberships.size() == 0) Rcpp::stop("%s: the tree list is empty", kRoutine);
  const std::vector<bhv::Tree> trees =
      bhv::readTreeList(memberships, lengths, leaves, kRoutine, nTip, true);
  if (trees.size() == 1) return bhv::treeToR(trees[0]);

  Rcpp::RNGScope rngScope;
  const int m = static_cast<int>(trees.size());
  std::vector<bhv::SplitLayout> layouts(m);
  {
    std::vector<int> owner;
    for (int i = 0; i < m; ++i) bhv::layOutSplits(trees[i], layouts[i], owner);
  }
  Walk walk{trees, layouts, nTip, bhv::wordsFor(nTip), std::vector<int>(m), trees[0], 1, {},
            {}, {}, {}, {}};
  for (int i = 0; i < m; ++i) walk.order[i] = i;

  walk.restart();
  for (int step = 0; step < 5 * m; ++step) walk.stepTowards(walk.nextTree());
  const double epsilon = stepThreshold(walk, tol);

  walk.restart();
  int quiet = 0;
  bool converged = false;
  while (maxIter > 1) {
    const int target = walk.nextTree();
    const double stepLength = walk.stepTowards(target) / walk.k;
    ++quiet;
    if (epsilon < stepLength || std::isnan(stepLength)) quiet = 0;
    if (walk.k == maxIter) {
      converged = quiet >= patience;
      break;
    }
    if (quiet >= patience) {
      converged = true;
      break;
    }
  }

  Rcpp::List tree = bhv::treeToR(walk.mean);
  return Rcpp::List::create(
      Rcpp::Named("membership") = tree["membership"],
      Rcpp::Named("lengths") = tree["lengths"], Rcpp::Named("leaf") = tree["leaf"],
      Rcpp::Named("iterations") = walk.k - 1,
      Rcpp::Named("converged") = converged, Rcpp::Named("epsilon") = epsilon);
}
