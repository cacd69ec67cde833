#include "sample/sample_clades.h"

#include "clades/clade_annotation.h"
#include "clades/clade_credibility.h"
#include "clades/clade_table.h"
#include "clades/witnessed_table.h"
#include "clades/majority_tree.h"
#include "entry/caller_errors.h"
#include "phylo/clades_phylo.h"
#include "phylo/phylo_reader.h"
#include "phylo/phylo_writer.h"
#include "sample/sample_annotation.h"
#include "sample/sample_parts.h"
#include "sample/sample_runs.h"
#include "treefile/sample_reader.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

using rooted::EdgeList;
using treefile::SampleOptions;
using treefile::SampleRun;
using treefile::SampleSink;
using treefile::SampleSummary;

using phylo::checkCladeTips;

// A table counted chunk by chunk, with the trees that first held each of
// its clusters (its witnesses number them).
struct CountedTable : clades::WitnessedTable {
  SampleSummary summary;
};

// Each chunk's trees counted into a table of their own on the thread that
// read them; the tables merged in chunk order give the table of the whole
// sample, and of each chunk's trees only those that first hold a cluster
// stay, as the table's witnesses (none without `witnesses`: the table then
// cannot list its clusters' tips).
CountedTable countTable(std::vector<SampleRun> const& runs, SampleOptions const& options,
                        int nRun, bool asRooted, std::vector<int> const& runOf,
                        bool witnesses = true) {
  const int n = static_cast<int>(options.labels.size());
  struct Slot {
    clades::CladeTable table;
    clades::CladeScratch scratch;
    std::vector<EdgeList> trees;
    int counted = 0;
  };
  auto fresh = [&] { return clades::emptyCladeTable(n, nRun, asRooted, false); };
  std::vector<Slot> slots(treefile::kSampleSlots);
  for (Slot& s : slots) s.table = fresh();
  CountedTable out;
  out.table = fresh();
  int run = 0;
  SampleSink sink;
  sink.startRun = [&](int r) { run = nRun == 1 ? 0 : runOf[static_cast<std::size_t>(r)]; };
  sink.take = [&](std::size_t k, EdgeList&& tree) {
    Slot& s = slots[k];
    clades::addTree(s.table, tree, run, s.counted++, true, s.scratch);
    if (witnesses) s.trees.push_back(std::move(tree));
  };
  sink.merge = [&](std::size_t k) {
    Slot& s = slots[k];
    if (witnesses)
      clades::mergeStretch(out, s.table, s.trees);
    else
      clades::mergeCladeTables(out.table, s.table, out.table.trees());
    s.table = fresh();
    s.counted = 0;
  };
  // merges touch neither R nor the trees being parsed
  sink.mergeWhileParsing = true;
  out.summary = treefile::readSample(runs, options, sink);
  return out;
}

// The table, taken as the roots say: with rooted NA it is counted as the
// first tree is rooted, and again unrooted should a later tree not be.
CountedTable countRooted(std::vector<SampleRun> const& runs, SampleSummary const& probe,
                         int flag, int nRun, std::string const& caller, int threads) {
  const SampleOptions reading = sample::optionsAfter(probe, caller, threads, false);
  const int n = static_cast<int>(probe.labels.size());
  std::vector<int> runOf(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r) runOf[r] = static_cast<int>(r);
  bool asRooted = false;
  return sample::readAsRooted(runs, probe, flag, caller, asRooted, [&](bool rooted) {
    checkCladeTips(n, rooted, caller.c_str());
    return countTable(runs, reading, nRun, rooted, runOf);
  });
}

// The best-scoring tree of the runs read again tree by tree, each chunk's
// scores kept until they are taken in tree order.
clades::CladeCredibility bestOfStream(std::vector<SampleRun> const& runs,
                                      SampleOptions const& options,
                                      clades::CladeTable const& table, char const* caller) {
  const std::vector<double> logOf = clades::logCredibilities(table);
  struct Slot {
    clades::CredibilityScratch scratch;
    std::vector<double> scores;
  };
  std::vector<Slot> slots(treefile::kSampleSlots);
  clades::CladeCredibility best;
  int next = 0;
  bool unknown = false;
  SampleSink sink;
  sink.take = [&](std::size_t k, EdgeList&& tree) {
    Slot& s = slots[k];
    s.scores.push_back(clades::logCredibility(table, logOf, tree, s.scratch));
  };
  sink.merge = [&](std::size_t k) {
    for (double score : slots[k].scores) {
      unknown = unknown || std::isnan(score);
      clades::takeIfBetter(best, next++, score);
    }
    slots[k].scores.clear();
  };
  // merges touch neither R nor the trees being parsed
  sink.mergeWhileParsing = true;
  const SampleSummary summary = treefile::readSample(runs, options, sink);
  sample::checkSameTrees(table.trees(), summary.trees(), caller);
  if (unknown) Rcpp::stop("%s: the files changed while they were read (a new clade)", caller);
  return best;
}

// Tree `k` (from 0, through the runs in order) of a sample read before.
EdgeList sampleTree(std::vector<SampleRun> const& runs, SampleSummary const& read, std::int64_t k,
                    SampleOptions const& options, char const* caller) {
  std::size_t r = 0;
  while (r + 1 < runs.size() && k >= read.taken[r]) k -= read.taken[r++];
  std::vector<SampleRun> one{runs[r]};
  one[0].first = one[0].last = read.first[r] + k;
  SampleSummary summary;
  std::vector<EdgeList> tree = sample::keepSample(one, options, summary);
  sample::checkSameTrees(1, static_cast<std::int64_t>(tree.size()), caller);
  return std::move(tree.front());
}

// The trees of parts read on workers, one after another, with each tree's
// run (from 0) and what their roots and lengths say.
struct PartTrees {
  phylo::TreeSet set;
  std::vector<int> runs;
  sample::PartRoots roots;
};

PartTrees unpackTrees(Rcpp::List const& parts, Rcpp::IntegerVector const& partRun, int nRun,
                      Rcpp::CharacterVector const& labels, char const* who) {
  if (nRun < 1) Rcpp::stop("Internal error: no runs");
  if (partRun.size() != parts.size()) Rcpp::stop("Internal error: one run per part");
  PartTrees out;
  out.set.labels = labels;
  for (R_xlen_t i = 0; i < parts.size(); ++i) {
    if (TYPEOF(parts[i]) != RAWSXP) Rcpp::stop("%s: a worker returned no part", who);
    if (partRun[i] < 1 || partRun[i] > nRun) Rcpp::stop("Internal error: a run out of range");
    const sample::UnpackedPart part =
        sample::unpackPart(Rcpp::RawVector(parts[i]), who, nullptr, &out.set.trees);
    if (part.counts || part.table || part.nTip != labels.size())
      Rcpp::stop("%s: a part returned by a worker is damaged", who);
    out.runs.resize(out.set.trees.size(), partRun[i] - 1);
    if (i == 0) out.roots.firstRooted = part.roots.firstRooted;
    out.roots.allLengths = out.roots.allLengths && part.roots.allLengths;
    if (!part.roots.allRooted && out.roots.allRooted) {
      out.roots.allRooted = false;
      out.roots.unrootedFile = part.roots.unrootedFile;
      out.roots.unrootedTree = part.roots.unrootedTree;
    }
  }
  std::vector<char> seen(nRun, 0);
  for (int r : out.runs) seen[r] = 1;
  for (int r = 0; r < nRun; ++r)
    if (!seen[r]) Rcpp::stop("Internal error: run %d has no trees", r + 1);
  out.set.lengths = out.roots.allLengths;
  if (!out.set.lengths)
    for (EdgeList& tree : out.set.trees) std::vector<double>().swap(tree.length);
  return out;
}

}  // namespace

Rcpp::List sampleCladeCountsCpp(Rcpp::CharacterVector files, Rcpp::NumericVector burnin,
                                SEXP rooted, std::string caller, int threads) {
  char const* who = caller.c_str();
  std::vector<SampleRun> runs = sample::runsOf(files, burnin);
  const SampleSummary probe = sample::probeSample(runs, caller);
  runs[0].first = probe.first[0];
  CountedTable counted = countRooted(runs, probe, Rf_asLogical(rooted),
                                     static_cast<int>(runs.size()), caller, threads);
  return entry::asCaller(who, [&] { return phylo::cladeCountsOf(counted.table, counted.witnesses); });
}

Rcpp::List sampleMajorityCpp(Rcpp::CharacterVector files, Rcpp::NumericVector burnin,
                             double p, SEXP rooted, std::string lengths, std::string caller,
                             int threads) {
  char const* who = caller.c_str();
  if (!(p >= 0.5 && p <= 1)) Rcpp::stop("%s: p must be a number between 0.5 and 1", who);
  std::vector<SampleRun> runs = sample::runsOf(files, burnin);
  const SampleSummary probe = sample::probeSample(runs, caller);
  runs[0].first = probe.first[0];
  CountedTable counted = countRooted(runs, probe, Rf_asLogical(rooted), 1, caller, threads);
  const Rcpp::CharacterVector labels = sample::labelVector(probe.labels);
  if (lengths == "none") return phylo::majorityOfTable(counted.table, counted.witnesses, labels, p, who);
  // Lengths come from every tree holding a kept cluster: a second pass
  // gathers them for the majority tree's clusters only.
  std::vector<double> support, rowLength;
  const EdgeList result =
      phylo::majorityEdgesOf(counted.table, counted.witnesses, p, support, who);
  const bool asRooted = counted.table.rooted;
  const std::int64_t nTrees = counted.table.trees();
  if (counted.summary.allLengths) {
    counted = CountedTable{};
    const sample::StreamedAnnotation s = sample::annotateStream(
        runs, sample::optionsAfter(probe, caller, threads, true), result, asRooted, true, nullptr, who);
    sample::checkSameTrees(nTrees, s.summary.trees(), who);
    rowLength = clades::rowLengths(s.annotation, result, asRooted, lengths == "median");
  }
  return phylo::phyloObject(result, labels, support, phylo::ElementOrder::labelsFirst,
                            rowLength.empty() ? nullptr : &rowLength);
}

Rcpp::List sampleAnnotateCpp(SEXP tree, Rcpp::CharacterVector files,
                             Rcpp::NumericVector burnin, SEXP rooted, std::string caller,
                             int threads) {
  char const* who = caller.c_str();
  phylo::checkThreads(threads, who);
  std::vector<SampleRun> runs = sample::runsOf(files, burnin);
  const SampleSummary probe = sample::probeSample(runs, caller);
  runs[0].first = probe.first[0];
  const int n = static_cast<int>(probe.labels.size());
  const int flag = Rf_asLogical(rooted);
  checkCladeTips(n, flag == NA_LOGICAL ? probe.firstRooted : flag != 0, who);
  const phylo::AnnotationTarget target =
      phylo::annotationTarget(tree, sample::labelVector(probe.labels), who);
  // Lengths are read as long as every tree has them: one without drops them
  // all.
  const SampleOptions reading = sample::optionsAfter(probe, caller, threads, true);
  bool asRooted = false;
  const sample::StreamedAnnotation s =
      sample::readAsRooted(runs, probe, flag, caller, asRooted, [&](bool roots) {
        checkCladeTips(n, roots, who);
        return sample::annotateStream(runs, reading, target.edges, roots, true, nullptr, who);
      });
  Rcpp::List out = phylo::annotationOfTarget(tree, target, s.annotation, asRooted);
  out["sample_trees"] = static_cast<double>(s.summary.trees());
  return out;
}

// Three passes over the runs, none keeping the trees: the clade table, the
// score of each tree, and the chosen tree's annotation.
Rcpp::List sampleMccCpp(Rcpp::CharacterVector files, Rcpp::NumericVector burnin,
                        std::string heights, std::string caller, int threads) {
  char const* who = caller.c_str();
  phylo::checkThreads(threads, who);
  const bool keep = phylo::keepsHeights(heights);
  std::vector<SampleRun> runs = sample::runsOf(files, burnin);
  const SampleSummary probe = sample::probeSample(runs, caller);
  runs[0].first = probe.first[0];
  const int n = static_cast<int>(probe.labels.size());
  checkCladeTips(n, true, who);
  const int nRun = static_cast<int>(runs.size());
  std::vector<int> runOf(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r) runOf[r] = static_cast<int>(r);
  const SampleOptions reading = sample::optionsAfter(probe, caller, threads, false);
  // Scores need the counts alone, not the clusters' tips.
  CountedTable counted = countTable(runs, reading, nRun, true, runOf, false);
  const bool lengths = counted.summary.allLengths;
  if (!keep && !lengths)
    Rcpp::stop("%s: heights = \"%s\" needs edge lengths on every tree", who, heights);
  const clades::CladeCredibility best = bestOfStream(runs, reading, counted.table, who);
  EdgeList chosen = sampleTree(runs, counted.summary, best.tree,
                               sample::optionsAfter(probe, caller, 1, lengths), who);
  // The chosen tree's counts size its values; the whole table goes before
  // the annotation pass fills its own.
  const std::vector<int> expected = phylo::expectedCounts(counted.table, chosen);
  const std::int64_t nTrees = counted.table.trees();
  counted.table = clades::CladeTable{};
  const sample::StreamedAnnotation s = sample::annotateStream(runs, sample::optionsAfter(probe, caller, threads, lengths),
                                              chosen, true, lengths, &expected, who);
  sample::checkSameTrees(nTrees, s.summary.trees(), who);
  Rcpp::List out = phylo::mccOfChosen(chosen, sample::labelVector(probe.labels), s.annotation,
                                      best, heights);
  out["sample_trees"] = static_cast<double>(nTrees);
  return out;
}

Rcpp::RawVector samplePartTableCpp(Rcpp::CharacterVector files, Rcpp::NumericVector first,
                                   Rcpp::NumericVector last, Rcpp::NumericVector burnin,
                                   Rcpp::IntegerVector run, int nRun,
                                   Rcpp::CharacterVector labels, std::string reference,
                                   bool asRooted, std::string caller, int threads) {
  std::vector<SampleRun> runs = sample::runsOf(files, burnin);
  if (first.size() != files.size() || last.size() != files.size() || run.size() != files.size())
    Rcpp::stop("Internal error: one range and run per file");
  std::vector<int> runOf(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (first[i] > 0) runs[i].first = static_cast<std::int64_t>(first[i]);
    if (std::isfinite(last[i])) runs[i].last = static_cast<std::int64_t>(last[i]);
    if (run[i] < 1 || run[i] > nRun) Rcpp::stop("Internal error: a run out of range");
    runOf[i] = run[i] - 1;
  }
  SampleOptions options;
  options.caller = caller;
  options.threads = threads;
  options.labels = sample::labelStrings(labels);
  options.reference = reference;
  if (options.labels.empty()) Rcpp::stop("Internal error: a part needs the labels");
  CountedTable counted = countTable(runs, options, nRun, asRooted, runOf);
  sample::PartRoots roots;
  roots.firstRooted = counted.summary.firstRooted;
  roots.allRooted = counted.summary.allRooted;
  roots.unrootedFile = sample::unrootedFileOf(runs, counted.summary);
  roots.unrootedTree = counted.summary.unrootedTree;
  return sample::packTable(counted.table, counted.witnesses, roots);
}

SEXP partsCladeTableCpp(Rcpp::List parts, Rcpp::CharacterVector labels, int nRun,
                        bool asRooted, SEXP rooted, std::string summary, double p,
                        std::string caller) {
  char const* who = caller.c_str();
  const int n = static_cast<int>(labels.size());
  checkCladeTips(n, asRooted, who);
  clades::CladeTable table = clades::emptyCladeTable(n, nRun, asRooted, false);
  std::vector<EdgeList> witnesses;
  sample::PartRoots roots;
  for (R_xlen_t i = 0; i < parts.size(); ++i) {
    if (TYPEOF(parts[i]) != RAWSXP) Rcpp::stop("%s: a worker returned no part", who);
    const sample::UnpackedPart part =
        sample::unpackTable(Rcpp::RawVector(parts[i]), who, table, witnesses);
    if (!part.roots.allRooted && roots.allRooted) {
      roots.allRooted = false;
      roots.unrootedFile = part.roots.unrootedFile;
      roots.unrootedTree = part.roots.unrootedTree;
    }
  }
  const int flag = Rf_asLogical(rooted);
  // Counted as rooted after the first tree, but some tree is not.
  if (flag == NA_LOGICAL && asRooted && !roots.allRooted) return R_NilValue;
  sample::warnUnrooted(flag, roots.allRooted, roots.unrootedFile, roots.unrootedTree, caller);
  if (summary == "majority") return phylo::majorityOfTable(table, witnesses, labels, p, who);
  return entry::asCaller(who, [&] { return phylo::cladeCountsOf(table, witnesses); });
}

Rcpp::List partsAnnotateCpp(SEXP tree, Rcpp::List parts, Rcpp::IntegerVector partRun, int nRun,
                            Rcpp::CharacterVector labels, SEXP rooted, std::string caller,
                            int threads) {
  char const* who = caller.c_str();
  phylo::checkThreads(threads, who);
  const PartTrees read = unpackTrees(parts, partRun, nRun, labels, who);
  const int flag = Rf_asLogical(rooted);
  const bool asRooted = flag == NA_LOGICAL ? read.roots.allRooted : flag != 0;
  checkCladeTips(static_cast<int>(labels.size()), asRooted, who);
  sample::warnUnrooted(flag, read.roots.allRooted, read.roots.unrootedFile,
                       read.roots.unrootedTree, caller);
  const phylo::AnnotationTarget target = phylo::annotationTarget(tree, labels, who);
  const clades::CladeAnnotation a = entry::asCaller(who, [&] {
    return clades::annotateClades(target.edges, read.set.trees, read.runs, nRun, asRooted,
                                  threads);
  });
  Rcpp::List out = phylo::annotationOfTarget(tree, target, a, asRooted);
  out["sample_trees"] = static_cast<double>(read.set.trees.size());
  return out;
}

Rcpp::List partsMccCpp(Rcpp::List parts, Rcpp::IntegerVector partRun, int nRun,
                       Rcpp::CharacterVector labels, std::string heights, std::string caller,
                       int threads) {
  char const* who = caller.c_str();
  phylo::checkThreads(threads, who);
  phylo::keepsHeights(heights);
  const PartTrees read = unpackTrees(parts, partRun, nRun, labels, who);
  Rcpp::List out = phylo::mccOf(read.set, read.runs, nRun, heights, who, threads);
  out["sample_trees"] = static_cast<double>(read.set.trees.size());
  return out;
}
