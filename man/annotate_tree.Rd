\name{annotate_tree}
\alias{annotate_tree}
\title{A tree annotated from a tree sample}
\description{
  Summarises a sample of trees on any tree of the same tips: for each of
  its nodes, the proportion of the sampled trees that hold its cluster
  (split), the mean, median and 95\% HPD interval of the length of that
  cluster's edge in those trees and, for rooted samples with lengths, of
  the height of its node, and TreeAnnotator's common-ancestor height.
}
\usage{
annotate_tree(tree, trees, burnin = 0, rooted = NULL, threads = 1L,
              parallel = c("threads", "future"))
}
\arguments{
  \item{tree}{a \code{phylo} on the sample's tip labels (single-child nodes
    are collapsed first).}
  \item{trees}{the sample, as for \code{\link{split_frequencies}} (runs
    are pooled).}
  \item{burnin}{the trees dropped from the start of each run; for files,
    one value for every file or one per file. Files are read natively, tree
    by tree, and no tree is kept.}
  \item{rooted}{as for \code{\link{split_frequencies}}.}
  \item{threads}{OpenMP threads for the passes over the trees and the
    spreads (0 lets OpenMP choose); the result is the same for any count.}
  \item{parallel}{\code{"threads"} reads tree files in this process;
    \code{"future"} has the workers of the user's \pkg{future} plan read the
    runs (or ranges of a run's trees) and return them in native form, which
    this process then keeps and annotates: the same result as in one
    process. Palvetra must be installed on the workers.}
}
\details{
  \itemize{
    \item The 95\% HPD interval of N values is the shortest interval
      holding \eqn{\lceil 0.95 N \rceil} of them (the lowest of equally
      short ones). MrBayes' \code{sumt} takes windows of
      \code{round(0.95 N)} values and does not try the last one, so its
      intervals can differ on the same values.
    \item The median of an even sample is the mean of the middle two values,
      as R's \code{median} and TreeAnnotator take it (\code{sumt} takes the
      upper one).
    \item Heights are measured from the tips as \code{\link[ape]{branching.times}}
      measures them: a node's height is the depth of the deepest tip less
      its own depth, so the tips of an ultrametric tree are at 0; in a
      tree that is not ultrametric the deepest tip is at 0 and the others
      above it (as BEAST reads such trees).
    \item \code{height_ca} is the mean over all trees of the height of the
      most recent common ancestor of the node's tips, whether or not a
      tree holds the node's cluster (TreeAnnotator's \code{-heights ca}).
    \item Unrooted, the two edges at a bifurcating root of \code{tree} are
      one split: both rows report it, and each edge gets half its mean
      length.
    \item Only the values of \code{tree}'s own clusters are kept: one length
      and one height (8 bytes each) per sampled tree holding each of them,
      for exact medians and intervals.
  }
}
\value{
  \code{tree} with \code{node.label}, the support of each inner node;
  \code{edge.length}, the mean length of each edge's cluster (\code{NA}
  where no tree holds it; left alone when the sample has no lengths); and
  \code{annotations}, a \code{data.frame} with one row per node in ape's
  numbering (row v describes node v and the edge above it):
  \code{support}, \code{length_mean}, \code{length_median},
  \code{length_hpd_low}, \code{length_hpd_high}, and for rooted samples with
  lengths \code{height_mean}, \code{height_median}, \code{height_hpd_low},
  \code{height_hpd_high}, \code{height_ca}. The root of an unrooted tree
  has support 1 and no lengths.
}
\seealso{
  \code{\link{mcc_tree}}, \code{\link{write_annotated_nexus}},
  \code{\link[ape]{prop.clades}} for support alone.
}
\examples{
runs <- system.file("extdata", c("mrbayes-posterior.run1.t",
                                 "mrbayes-posterior.run2.t"), package = "Palvetra")
tree <- majority_consensus(runs)
annotated <- annotate_tree(tree, runs, burnin = 0.25)
head(annotated$annotations)
}
