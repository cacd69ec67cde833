#include "sample/sample_support.h"

#include "phylo/support_phylo.h"
#include "sample/sample_runs.h"
#include "treefile/sample_reader.h"

#include <utility>
#include <vector>

SEXP sampleSupportCpp(SEXP tree, Rcpp::CharacterVector files, Rcpp::NumericVector burnin,
                      std::string measure, std::string caller, int threads) {
  if (measure != "transfer" && measure != "split")
    Rcpp::stop("Internal error: no support measure \"%s\"", measure);
  std::vector<treefile::SampleRun> runs = sample::runsOf(files, burnin);
  const treefile::SampleSummary probe = sample::probeSample(runs, caller);
  runs[0].first = probe.first[0];
  const treefile::SampleOptions reading = sample::optionsAfter(probe, caller, threads, false);
  return phylo::supportOfBatches(
      tree, sample::labelVector(probe.labels), measure, caller.c_str(), threads, {},
      [&](phylo::SupportBatch const& take) {
        // Each chunk's trees, counted on R's thread as the batch is merged.
        std::vector<std::vector<rooted::EdgeList>> slots(treefile::kSampleSlots);
        treefile::SampleSink sink;
        sink.take = [&](std::size_t k, rooted::EdgeList&& t) { slots[k].push_back(std::move(t)); };
        sink.merge = [&](std::size_t k) {
          take(slots[k]);
          std::vector<rooted::EdgeList>().swap(slots[k]);
        };
        treefile::readSample(runs, reading, sink);
      });
}
