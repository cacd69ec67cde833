// A target tree annotated from runs given as tree files, read tree by tree
// without keeping them: the lengths and heights of its clusters for MCC
// trees, annotated trees and consensus trees with lengths.
#ifndef PALVETRA_SAMPLE_SAMPLE_ANNOTATION_H
#define PALVETRA_SAMPLE_SAMPLE_ANNOTATION_H

#include <cstdint>
#include <vector>

#include "clades/clade_annotation.h"
#include "tree/edge_input.h"
#include "treefile/sample_reader.h"

namespace sample {

struct StreamedAnnotation {
  clades::CladeAnnotation annotation;
  treefile::SampleSummary summary;
};

// Each chunk's trees go into a part of their own on the thread that read
// them, and the parts are merged in chunk order: the annotation
// annotateClades gives on the trees of the runs (run r counted as run r),
// whatever the thread count. With `lengths`, read the lengths (options must
// keep them); a tree without any leaves the annotation without them.
StreamedAnnotation annotateStream(std::vector<treefile::SampleRun> const& runs,
                                  treefile::SampleOptions const& options,
                                  rooted::EdgeList const& target, bool asRooted, bool lengths,
                                  std::vector<int> const* expected, char const* caller);

// A later pass over the runs must read the trees the first pass read.
void checkSameTrees(std::int64_t first, std::int64_t now, char const* caller);

}  // namespace sample

#endif
