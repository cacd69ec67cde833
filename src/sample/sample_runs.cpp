#include "sample/sample_runs.h"

#include "entry/caller_errors.h"

#include <limits>
#include <utility>

namespace sample {

using rooted::EdgeList;
using treefile::SampleOptions;
using treefile::SampleRun;
using treefile::SampleSink;
using treefile::SampleSummary;

namespace {

std::string nativeText(SEXP s) { return Rf_translateChar(s); }

SampleSink noSink() {
  SampleSink sink;
  sink.take = [](std::size_t, EdgeList&&) {};
  sink.merge = [](std::size_t) {};
  return sink;
}

}  // namespace

std::vector<SampleRun> runsOf(Rcpp::CharacterVector const& files,
                              Rcpp::NumericVector const& burnin) {
  if (files.size() == 0 || burnin.size() != files.size())
    Rcpp::stop("Internal error: one burn-in per file");
  std::vector<SampleRun> runs(files.size());
  for (R_xlen_t i = 0; i < files.size(); ++i) {
    if (STRING_ELT(files, i) == NA_STRING) Rcpp::stop("Internal error: a file name is NA");
    runs[i].path = nativeText(STRING_ELT(files, i));
    runs[i].nativePath = R_ExpandFileName(runs[i].path.c_str());
    runs[i].burnin = burnin[i];
  }
  return runs;
}

Rcpp::CharacterVector labelVector(std::vector<std::string> const& labels) {
  Rcpp::CharacterVector out(static_cast<R_xlen_t>(labels.size()));
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i].size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
      Rcpp::stop("Internal error: a label of 2^31 bytes or more");
    SET_STRING_ELT(out, static_cast<R_xlen_t>(i),
                   Rf_mkCharLenCE(labels[i].data(), static_cast<int>(labels[i].size()),
                                  CE_NATIVE));
  }
  return out;
}

std::vector<std::string> labelStrings(Rcpp::CharacterVector const& labels) {
  std::vector<std::string> out;
  out.reserve(labels.size());
  for (R_xlen_t i = 0; i < labels.size(); ++i)
    out.emplace_back(CHAR(STRING_ELT(labels, i)), static_cast<std::size_t>(LENGTH(STRING_ELT(labels, i))));
  return out;
}


// The first tree the runs leave: the sample's tips and its root.
SampleSummary probeSample(std::vector<SampleRun> const& runs, std::string const& caller) {
  SampleOptions options;
  options.caller = caller;
  options.labelsOnly = true;
  return treefile::readSample(runs, options, noSink());
}

std::vector<EdgeList> keepSample(std::vector<SampleRun> const& runs, SampleOptions const& options,
                                 SampleSummary& summary, std::vector<int>* runOfTree) {
  std::vector<std::vector<EdgeList>> slots(treefile::kSampleSlots);
  std::vector<EdgeList> all;
  int run = 0;
  SampleSink sink;
  sink.startRun = [&](int r) { run = r; };
  // Kept for the whole call: each tree's rows take no more than they need.
  sink.take = [&](std::size_t k, EdgeList&& tree) {
    tree.parent.shrink_to_fit();
    tree.child.shrink_to_fit();
    tree.length.shrink_to_fit();
    slots[k].push_back(std::move(tree));
  };
  sink.merge = [&](std::size_t k) {
    for (EdgeList& tree : slots[k]) all.push_back(std::move(tree));
    if (runOfTree) runOfTree->resize(all.size(), run);
    std::vector<EdgeList>().swap(slots[k]);
  };
  summary = treefile::readSample(runs, options, sink);
  return all;
}

SampleOptions optionsAfter(SampleSummary const& probe, std::string const& caller, int threads,
                           bool lengths) {
  SampleOptions options;
  options.caller = caller;
  options.threads = threads;
  options.lengths = lengths;
  options.labels = probe.labels;
  options.reference = probe.reference;
  return options;
}

// An explicit rooted = TRUE on trees ape calls unrooted is kept, with a
// warning naming the first such tree.
void warnUnrooted(int flag, bool allRooted, std::string const& file, std::int64_t tree,
                  std::string const& caller) {
  if (flag != TRUE || allRooted) return;
  entry::warnSafely(caller + ": rooted = TRUE, but tree " + std::to_string(tree) + " of " +
                    file +
                    " is unrooted (its root has three or more children and no root edge); "
                    "its root is taken as it is stored");
}

std::string unrootedFileOf(std::vector<SampleRun> const& runs, SampleSummary const& s) {
  return s.unrootedRun >= 0 ? runs[static_cast<std::size_t>(s.unrootedRun)].path : "";
}

}  // namespace sample
