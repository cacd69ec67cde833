// What the routines on samples given as tree files share: the runs and
// labels as the sample reader takes them, the probe of the first tree, the
// trees kept in native form, and the warning for rooted = TRUE.
#ifndef PALVETRA_SAMPLE_SAMPLE_RUNS_H
#define PALVETRA_SAMPLE_SAMPLE_RUNS_H

#include <Rcpp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tree/edge_input.h"
#include "treefile/sample_reader.h"

namespace sample {

// One run per file with its burn-in (one per file).
std::vector<treefile::SampleRun> runsOf(Rcpp::CharacterVector const& files,
                                        Rcpp::NumericVector const& burnin);

Rcpp::CharacterVector labelVector(std::vector<std::string> const& labels);
std::vector<std::string> labelStrings(Rcpp::CharacterVector const& labels);

// The first tree the runs leave: the sample's tips and its root.
treefile::SampleSummary probeSample(std::vector<treefile::SampleRun> const& runs,
                                    std::string const& caller);

// The reading options once the probe has given the tips.
treefile::SampleOptions optionsAfter(treefile::SampleSummary const& probe,
                                     std::string const& caller, int threads, bool lengths);

// Every tree of the runs, in order, as checked edge lists; with `runOfTree`
// the run (from 0) of each.
std::vector<rooted::EdgeList> keepSample(std::vector<treefile::SampleRun> const& runs,
                                         treefile::SampleOptions const& options,
                                         treefile::SampleSummary& summary,
                                         std::vector<int>* runOfTree = nullptr);

// An explicit rooted = TRUE (flag) on trees ape calls unrooted is kept,
// with a warning naming the first such tree and its file.
void warnUnrooted(int flag, bool allRooted, std::string const& file, std::int64_t tree,
                  std::string const& caller);

// The file of the first unrooted tree ("" when there is none).
std::string unrootedFileOf(std::vector<treefile::SampleRun> const& runs,
                           treefile::SampleSummary const& s);

// What read(rooted) reads of the runs (it returns it with its `summary`),
// the roots taken as `flag` says: TRUE, FALSE, or NA, as the probe's first
// tree is rooted, and read again unrooted should a later tree not be.
// asRooted tells how they were taken; TRUE on unrooted trees is warned of.
template <class Read>
auto readAsRooted(std::vector<treefile::SampleRun> const& runs,
                  treefile::SampleSummary const& probe, int flag, std::string const& caller,
                  bool& asRooted, Read&& read) {
  asRooted = flag == NA_LOGICAL ? probe.firstRooted : flag != 0;
  auto got = read(asRooted);
  if (flag == NA_LOGICAL && asRooted && !got.summary.allRooted) {
    asRooted = false;
    got = read(false);
  }
  warnUnrooted(flag, got.summary.allRooted, unrootedFileOf(runs, got.summary),
               got.summary.unrootedTree, caller);
  return got;
}

}  // namespace sample

#endif
