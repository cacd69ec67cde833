#include "compat/first_tip_root.h"
#include "entry/interrupt_poll.h"
#include "tree/edge_input.h"
#include "tree/edge_order.h"

#include <vector>

Rcpp::List rootAtFirstTipCpp(Rcpp::List trees, int nTip) {
  char const* routine = "rootAtFirstTipCpp";
  if (nTip < 3) Rcpp::stop("%s: needs at least 3 tips, not %d", routine, nTip);
  std::vector<rooted::EdgeList> input = rooted::readEdgeMatrices(trees, nTip, routine);
  Rcpp::List out(input.size());
  entry::InterruptPoll poll;
  for (std::size_t t = 0; t < input.size(); ++t) {
    const rooted::EdgeList tree = rooted::rootAtFirstTip(input[t]);
    const int m = tree.rows();
    Rcpp::IntegerMatrix edge(m, 2);
    std::copy(tree.parent.begin(), tree.parent.end(), edge.begin());
    std::copy(tree.child.begin(), tree.child.end(), edge.begin() + m);
    out[t] = edge;
    poll.add(m);
  }
  return out;
}
