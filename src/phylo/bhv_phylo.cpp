#include "phylo/bhv_phylo.h"

#include "bhv/phylo_triples.h"
#include "phylo/phylo_reader.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

Rcpp::List bhvTriplesPhyloCpp(SEXP trees, bool rooted, std::string caller) {
  phylo::ReadOptions options;
  options.lengths = true;
  options.rootEdges = rooted;
  options.keepSingles = true;
  phylo::TreeSet set = phylo::readPhyloTrees(trees, caller.c_str(), options);
  const int n = set.nTip();
  if (n < 2) Rcpp::stop("%s: trees need at least two tips", caller);
  std::vector<std::string> text(n);
  for (int t = 0; t < n; ++t) text[t] = Rf_translateCharUTF8(set.labels[t]);
  std::vector<int> byLabel(n);
  std::iota(byLabel.begin(), byLabel.end(), 0);
  std::sort(byLabel.begin(), byLabel.end(), [&](int a, int b) { return text[a] < text[b]; });
  std::vector<int> rank(n);
  Rcpp::CharacterVector sorted(n);
  for (int k = 0; k < n; ++k) {
    rank[byLabel[k]] = k + 1;
    sorted[k] = set.labels[byLabel[k]];
  }
  Rcpp::List triples = bhv::phyloTriples(set.trees, rank, rooted, set.rootEdge);
  return Rcpp::List::create(Rcpp::Named("membership") = triples["membership"],
                            Rcpp::Named("lengths") = triples["lengths"],
                            Rcpp::Named("leaf") = triples["leaf"],
                            Rcpp::Named("labels") = sorted);
}
