#include "sample/sample_consensus.h"

#include "compat/compat_consensus.h"
#include "compat/greedy_clusters.h"
#include "entry/caller_errors.h"
#include "phylo/consensus_phylo.h"
#include "phylo/phylo_writer.h"
#include "tree/cluster_support.h"
#include "sample/sample_annotation.h"
#include "sample/sample_parts.h"
#include "sample/sample_runs.h"
#include "tree/edge_order.h"
#include "treefile/sample_reader.h"
#include "treefile/tree_text.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

using rooted::EdgeList;
using treefile::SampleOptions;
using treefile::SampleRun;
using treefile::SampleSink;
using treefile::SampleSummary;
using sample::keepSample;
using sample::labelStrings;
using sample::labelVector;
using sample::optionsAfter;
using sample::probeSample;
using sample::runsOf;
using sample::unrootedFileOf;
using sample::warnUnrooted;

char const* const kMethods[] = {"greedy", "loose", "majority_plus", "frequency_difference",
                                "adams", "rstar", "local", "quartet", "transfer"};

void checkMethod(std::string const& method) {
  for (char const* m : kMethods)
    if (method == m) return;
  Rcpp::stop("Internal error: no consensus method \"%s\"", method);
}

// The greedy consensus counts its clusters chunk by chunk; a worker of a
// future plan returns the trees instead when the result takes lengths from
// them.
bool countsClusters(std::string const& method, Rcpp::List const& options) {
  return method == "greedy" && Rcpp::as<std::string>(options["lengths"]) == "none";
}
bool choosesSplits(std::string const& method) {
  return method == "quartet" || method == "transfer";
}


struct CountedSample {
  greedy::ClusterCollector counts;
  SampleSummary summary;
};

// Each chunk's clusters counted on the thread that read it, the trees
// dropped, the counts merged in chunk order.
CountedSample countSample(std::vector<SampleRun> const& runs, SampleOptions const& options,
                          bool reroot) {
  const int n = static_cast<int>(options.labels.size());
  std::vector<greedy::ClusterCollector> slots;
  slots.reserve(treefile::kSampleSlots);
  for (std::size_t k = 0; k < treefile::kSampleSlots; ++k) slots.emplace_back(n);
  CountedSample out{greedy::ClusterCollector(n), SampleSummary()};
  SampleSink sink;
  sink.take = [&](std::size_t k, EdgeList&& tree) {
    if (reroot)
      slots[k].addUnrooted(tree);
    else
      slots[k].add(tree);
  };
  sink.merge = [&](std::size_t k) {
    out.counts.merge(slots[k]);
    slots[k] = greedy::ClusterCollector(n);
  };
  sink.mergeWhileParsing = true;
  out.summary = treefile::readSample(runs, options, sink);
  return out;
}




// The greedy tree of the counts (tips as the labels), support of each
// inner node.
EdgeList countedTree(greedy::ClusterCollector const& counts, int n, bool asRooted,
                     std::vector<double>& support, char const* who) {
  const compat::CountedConsensus tree = entry::asCaller(
      who, [&] { return compat::greedyCountedConsensus(counts.set(), counts.trees(), n); });
  EdgeList result = phylo::treeFromNewick(tree.newick, n);
  if (!asRooted && n > 2) phylo::unrootTwoChildRoot(result);
  support = phylo::proportions(
      rooted::clusterSupport(tree.clusters, counts.trees(), result, !asRooted),
      static_cast<std::size_t>(counts.trees()));
  return result;
}

Rcpp::List countedConsensus(greedy::ClusterCollector const& counts,
                            Rcpp::CharacterVector const& labels, bool asRooted,
                            char const* who, std::vector<double> const* length = nullptr) {
  std::vector<double> support;
  const EdgeList result =
      countedTree(counts, static_cast<int>(labels.size()), asRooted, support, who);
  return phylo::phyloObject(result, labels, support, phylo::ElementOrder::countFirst, length);
}

bool flagOf(Rcpp::List const& options, char const* name) {
  return Rcpp::as<bool>(options[name]);
}

bool wantsLengths(Rcpp::List const& options) {
  return Rcpp::as<std::string>(options["lengths"]) != "none";
}

// A method that needs every tree, on the trees read.
Rcpp::List keptConsensus(std::vector<EdgeList>& trees, Rcpp::CharacterVector const& labels,
                         std::string const& method, int flag, sample::PartRoots const& roots,
                         std::string const& caller, int threads, Rcpp::List const& options) {
  char const* who = caller.c_str();
  const std::string lengths = Rcpp::as<std::string>(options["lengths"]);
  const bool haveLengths = lengths != "none" && roots.allLengths;
  if (choosesSplits(method))
    return phylo::splitConsensusOf(trees, labels, haveLengths, method, who,
                                   flagOf(options, "start_majority"),
                                   flagOf(options, "start_greedy"),
                                   flagOf(options, "best_improvement"),
                                   flagOf(options, "normalize"), threads, lengths);
  warnUnrooted(flag, roots.allRooted, roots.unrootedFile, roots.unrootedTree, caller);
  const bool asRooted = flag == NA_LOGICAL ? roots.allRooted : flag != 0;
  return phylo::clusterConsensusOf(trees, labels, haveLengths, method, asRooted, who,
                                   flagOf(options, "min_nodes"), lengths);
}


void checkTips(std::string const& method, int n, char const* who) {
  if (choosesSplits(method)) {
    if (n < 2) Rcpp::stop("%s: the trees need at least two tips", who);
    if (method == "quartet" && (n < 4 || n > 100))
      Rcpp::stop("%s: the quartet consensus takes 4 to 100 tips, not %d", who, n);
  } else {
    phylo::checkClusterTips(method, n, who);
  }
}


sample::PartRoots rootsOf(std::vector<SampleRun> const& runs, SampleSummary const& s) {
  sample::PartRoots roots;
  roots.firstRooted = s.firstRooted;
  roots.allRooted = s.allRooted;
  roots.allLengths = s.allLengths;
  roots.unrootedFile = unrootedFileOf(runs, s);
  roots.unrootedTree = s.unrootedTree;
  return roots;
}

}  // namespace

Rcpp::List sampleConsensusCpp(Rcpp::CharacterVector files, Rcpp::NumericVector burnin,
                              std::string method, SEXP rooted, std::string caller,
                              int threads, Rcpp::List options) {
  char const* who = caller.c_str();
  checkMethod(method);
  std::vector<SampleRun> runs = runsOf(files, burnin);
  const SampleSummary probe = probeSample(runs, caller);
  runs[0].first = probe.first[0];
  const int n = static_cast<int>(probe.labels.size());
  checkTips(method, n, who);
  const Rcpp::CharacterVector labels = labelVector(probe.labels);
  const int flag = Rf_asLogical(rooted);
  if (method == "greedy") {
    const SampleOptions counting = optionsAfter(probe, caller, threads, false);
    bool asRooted = false;
    CountedSample counted = sample::readAsRooted(runs, probe, flag, caller, asRooted,
                                                 [&](bool rooted) {
      return countSample(runs, counting, !rooted && n > 2);
    });
    if (!wantsLengths(options) || !counted.summary.allLengths)
      return countedConsensus(counted.counts, labels, asRooted, who);
    // Lengths of the tree's clusters from a second pass over the trees.
    std::vector<double> support;
    const EdgeList result = countedTree(counted.counts, n, asRooted, support, who);
    const std::int64_t nTrees = counted.summary.trees();
    counted = CountedSample{greedy::ClusterCollector(n), SampleSummary()};
    const sample::StreamedAnnotation a = sample::annotateStream(
        runs, optionsAfter(probe, caller, threads, true), result, asRooted, true, nullptr, who);
    sample::checkSameTrees(nTrees, a.summary.trees(), who);
    const std::vector<double> length = clades::rowLengths(
        a.annotation, result, asRooted, Rcpp::as<std::string>(options["lengths"]) == "median");
    return phylo::phyloObject(result, labels, support, phylo::ElementOrder::countFirst, &length);
  }
  const SampleOptions reading = optionsAfter(probe, caller, threads, wantsLengths(options));
  SampleSummary summary;
  std::vector<EdgeList> trees = keepSample(runs, reading, summary);
  return keptConsensus(trees, labels, method, flag, rootsOf(runs, summary), caller, threads,
                       options);
}

Rcpp::List sampleProbeCpp(Rcpp::CharacterVector files, Rcpp::NumericVector burnin,
                          std::string caller) {
  std::vector<SampleRun> runs = runsOf(files, burnin);
  const SampleSummary probe = probeSample(runs, caller);
  return Rcpp::List::create(Rcpp::Named("labels") = labelVector(probe.labels),
                            Rcpp::Named("rooted") = probe.firstRooted,
                            Rcpp::Named("first") = static_cast<double>(probe.first[0]),
                            Rcpp::Named("reference") = probe.reference);
}

Rcpp::LogicalVector sampleReadsOnceCpp(Rcpp::CharacterVector files) {
  Rcpp::LogicalVector out(files.size());
  for (R_xlen_t i = 0; i < files.size(); ++i)
    out[i] = STRING_ELT(files, i) != NA_STRING &&
             treefile::readsOnce(R_ExpandFileName(Rf_translateChar(STRING_ELT(files, i))));
  return out;
}

Rcpp::NumericVector sampleTreeCountsCpp(Rcpp::CharacterVector files, std::string caller) {
  std::vector<SampleRun> runs = runsOf(files, Rcpp::NumericVector(files.size()));
  const std::vector<std::int64_t> counts = treefile::countSampleTrees(runs, caller);
  return Rcpp::NumericVector(counts.begin(), counts.end());
}

Rcpp::RawVector samplePartCpp(Rcpp::CharacterVector files, Rcpp::NumericVector first,
                              Rcpp::NumericVector last, Rcpp::NumericVector burnin,
                              Rcpp::CharacterVector labels, std::string reference,
                              bool counting, bool reroot, bool lengths, std::string caller,
                              int threads) {
  std::vector<SampleRun> runs = runsOf(files, burnin);
  if (first.size() != files.size() || last.size() != files.size())
    Rcpp::stop("Internal error: one range per file");
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (first[i] > 0) runs[i].first = static_cast<std::int64_t>(first[i]);
    if (std::isfinite(last[i])) runs[i].last = static_cast<std::int64_t>(last[i]);
  }
  SampleOptions options;
  options.caller = caller;
  options.threads = threads;
  options.labels = labelStrings(labels);
  options.reference = reference;
  options.lengths = lengths;
  if (options.labels.empty()) Rcpp::stop("Internal error: a part needs the labels");
  const int n = static_cast<int>(options.labels.size());
  if (counting) {
    CountedSample sample = countSample(runs, options, reroot && n > 2);
    return sample::packCounts(sample.counts, rootsOf(runs, sample.summary));
  }
  SampleSummary summary;
  std::vector<EdgeList> trees = keepSample(runs, options, summary);
  return sample::packTrees(trees, n, rootsOf(runs, summary));
}

SEXP partsConsensusCpp(Rcpp::List parts, Rcpp::CharacterVector labels, std::string method,
                       SEXP rooted, std::string caller, int threads, Rcpp::List options) {
  char const* who = caller.c_str();
  checkMethod(method);
  const int n = static_cast<int>(labels.size());
  checkTips(method, n, who);
  const int flag = Rf_asLogical(rooted);
  const bool counting = countsClusters(method, options);
  greedy::ClusterCollector counts(n);
  std::vector<EdgeList> trees;
  sample::PartRoots roots;
  for (R_xlen_t i = 0; i < parts.size(); ++i) {
    if (TYPEOF(parts[i]) != RAWSXP) Rcpp::stop("%s: a worker returned no part", who);
    const sample::UnpackedPart part = sample::unpackPart(
        Rcpp::RawVector(parts[i]), who, counting ? &counts : nullptr, counting ? nullptr : &trees);
    if (part.counts != counting || part.nTip != n)
      Rcpp::stop("%s: a part returned by a worker is damaged", who);
    if (i == 0) roots.firstRooted = part.roots.firstRooted;
    roots.allLengths = roots.allLengths && part.roots.allLengths;
    if (!part.roots.allRooted && roots.allRooted) {
      roots.allRooted = false;
      roots.unrootedFile = part.roots.unrootedFile;
      roots.unrootedTree = part.roots.unrootedTree;
    }
  }
  if (counting) {
    const bool asRooted = flag == NA_LOGICAL ? roots.firstRooted : flag != 0;
    if (flag == NA_LOGICAL && asRooted && !roots.allRooted) return R_NilValue;
    warnUnrooted(flag, roots.allRooted, roots.unrootedFile, roots.unrootedTree, caller);
    return countedConsensus(counts, labels, asRooted, who);
  }
  return keptConsensus(trees, labels, method, flag, roots, caller, threads, options);
}
