#include "sample/sample_support.h"

#include "phylo/support_phylo.h"
#include "sample/sample_runs.h"
#include "treefile/sample_reader.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The chunks of the runs handed to `take` one by one, as the sample reader
// merges them on R's thread.
void feedChunks(std::vector<treefile::SampleRun> const& runs,
                treefile::SampleOptions const& reading, phylo::SupportBatch const& take) {
  std::vector<std::vector<rooted::EdgeList>> slots(treefile::kSampleSlots);
  treefile::SampleSink sink;
  sink.take = [&](std::size_t k, rooted::EdgeList&& t) { slots[k].push_back(std::move(t)); };
  sink.merge = [&](std::size_t k) {
    take(slots[k]);
    std::vector<rooted::EdgeList>().swap(slots[k]);
  };
  treefile::readSample(runs, reading, sink);
}

void checkMeasure(std::string const& measure) {
  if (measure != "transfer" && measure != "split")
    Rcpp::stop("Internal error: no support measure \"%s\"", measure);
}

Rcpp::NumericVector asDoubles(std::vector<std::int64_t> const& v) {
  return Rcpp::NumericVector(v.begin(), v.end());
}

std::vector<std::int64_t> asCounts(SEXP x, char const* who) {
  if (TYPEOF(x) != REALSXP) Rcpp::stop("%s: a part returned by a worker is damaged", who);
  std::vector<std::int64_t> out(static_cast<std::size_t>(Rf_xlength(x)));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double d = REAL(x)[i];
    if (!(d >= 0 && d <= 9007199254740992.0) || d != static_cast<double>(static_cast<std::int64_t>(d)))
      Rcpp::stop("%s: a part returned by a worker is damaged", who);
    out[i] = static_cast<std::int64_t>(d);
  }
  return out;
}

}  // namespace

SEXP sampleSupportCpp(SEXP tree, Rcpp::CharacterVector files, Rcpp::NumericVector burnin,
                      std::string measure, std::string caller, int threads) {
  checkMeasure(measure);
  std::vector<treefile::SampleRun> runs = sample::runsOf(files, burnin);
  const treefile::SampleSummary probe = sample::probeSample(runs, caller);
  runs[0].first = probe.first[0];
  const treefile::SampleOptions reading = sample::optionsAfter(probe, caller, threads, false);
  // Each chunk's trees, counted on R's thread as the batch is merged.
  return phylo::supportOfBatches(
      tree, sample::labelVector(probe.labels), measure, caller.c_str(), threads, {},
      [&](phylo::SupportBatch const& take) { feedChunks(runs, reading, take); });
}

Rcpp::List sampleSupportPartCpp(SEXP tree, Rcpp::CharacterVector files,
                                Rcpp::NumericVector first, Rcpp::NumericVector last,
                                Rcpp::NumericVector burnin, Rcpp::CharacterVector labels,
                                std::string reference, std::string measure, std::string caller,
                                int threads) {
  checkMeasure(measure);
  std::vector<treefile::SampleRun> runs = sample::runsOf(files, burnin);
  if (first.size() != files.size() || last.size() != files.size())
    Rcpp::stop("Internal error: one range per file");
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (first[i] > 0) runs[i].first = static_cast<std::int64_t>(first[i]);
    if (std::isfinite(last[i])) runs[i].last = static_cast<std::int64_t>(last[i]);
  }
  treefile::SampleOptions reading;
  reading.caller = caller;
  reading.threads = threads;
  reading.labels = sample::labelStrings(labels);
  reading.reference = reference;
  const phylo::SupportSums sums = phylo::supportSumsOfBatches(
      tree, labels, measure, caller.c_str(), threads, {},
      [&](phylo::SupportBatch const& take) { feedChunks(runs, reading, take); });
  return Rcpp::List::create(Rcpp::Named("index") = asDoubles(sums.indexSum),
                            Rcpp::Named("light") = Rcpp::wrap(sums.lightSide),
                            Rcpp::Named("count") = asDoubles(sums.count),
                            Rcpp::Named("trees") = static_cast<double>(sums.trees));
}

SEXP partsSupportCpp(SEXP tree, Rcpp::List parts, Rcpp::CharacterVector labels,
                     std::string measure, std::string caller) {
  checkMeasure(measure);
  char const* who = caller.c_str();
  phylo::SupportSums sums;
  for (R_xlen_t i = 0; i < parts.size(); ++i) {
    if (TYPEOF(parts[i]) != VECSXP || Rf_xlength(parts[i]) != 4)
      Rcpp::stop("%s: a worker returned no part", who);
    Rcpp::List part(parts[i]);
    phylo::SupportSums one;
    one.indexSum = asCounts(part["index"], who);
    SEXP light = part["light"];
    if (TYPEOF(light) != INTSXP) Rcpp::stop("%s: a part returned by a worker is damaged", who);
    one.lightSide.assign(INTEGER(light), INTEGER(light) + Rf_xlength(light));
    one.count = asCounts(part["count"], who);
    const std::vector<std::int64_t> trees = asCounts(part["trees"], who);
    if (trees.size() != 1) Rcpp::stop("%s: a part returned by a worker is damaged", who);
    one.trees = trees[0];
    phylo::addSupportSums(sums, one);
  }
  return phylo::supportOfSums(tree, labels, measure, who, sums);
}
