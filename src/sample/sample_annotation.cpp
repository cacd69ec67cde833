#include "sample/sample_annotation.h"

#include <Rcpp.h>

#include "entry/caller_errors.h"

namespace sample {

using rooted::EdgeList;

void checkSameTrees(std::int64_t first, std::int64_t now, char const* caller) {
  if (first != now)
    Rcpp::stop("%s: the files changed while they were read (%lld trees, then %lld)", caller,
               static_cast<long long>(first), static_cast<long long>(now));
}

StreamedAnnotation annotateStream(std::vector<treefile::SampleRun> const& runs,
                                  treefile::SampleOptions const& options,
                                  EdgeList const& target, bool asRooted, bool lengths,
                                  std::vector<int> const* expected, char const* caller) {
  const int nRun = static_cast<int>(runs.size());
  StreamedAnnotation out;
  clades::AnnotationTally tally =
      clades::startAnnotation(target, nRun, asRooted, lengths, expected);
  std::vector<clades::AnnotationPart> parts(treefile::kSampleSlots, clades::annotationPart(tally));
  int run = 0;
  treefile::SampleSink sink;
  sink.startRun = [&](int r) { run = r; };
  sink.take = [&](std::size_t k, EdgeList&& tree) {
    clades::annotateTree(parts[k], tally, tree, run);
  };
  sink.merge = [&](std::size_t k) { clades::mergeAnnotationPart(tally, parts[k]); };
  // merges touch neither R nor the trees being parsed
  sink.mergeWhileParsing = true;
  out.summary = treefile::readSample(runs, options, sink);
  parts.clear();
  out.annotation =
      entry::asCaller(caller, [&] { return clades::finishAnnotation(tally, options.threads); });
  return out;
}

}  // namespace sample
