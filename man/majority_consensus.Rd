\name{majority_consensus}
\alias{majority_consensus}
\title{Majority-rule consensus tree at any level}
\description{
  The tree of the clusters (splits) found in more than a proportion
  \code{p} of the trees; \code{p = 1} gives the strict consensus, of the
  clusters in every tree. For \code{p} of 0.5 or more these clusters are
  pairwise compatible, so they always form one tree.
}
\usage{
majority_consensus(trees, p = 0.5, rooted = NULL,
                   lengths = c("none", "mean", "median"), burnin = 0,
                   threads = 1L, parallel = c("threads", "future"))
}
\arguments{
  \item{trees}{the trees, as for \code{\link{split_frequencies}} (several
    runs are pooled).}
  \item{p}{the proportion, between 0.5 and 1.}
  \item{rooted}{as for \code{\link{greedy_consensus}}.}
  \item{lengths}{\code{"mean"} or \code{"median"} sets each edge's length
    to the mean or median length of its cluster over the trees holding it
    (when every tree has edge lengths); \code{"none"} leaves the tree
    without lengths.}
  \item{burnin}{the trees dropped from the start of each run, as for
    \code{\link{split_frequencies}}.}
  \item{threads}{OpenMP threads that read and count tree files, as for
    \code{\link{split_frequencies}}; with \code{lengths} other than
    \code{"none"} files are read a second time for the lengths of the
    tree's clusters.}
  \item{parallel}{as for \code{\link{split_frequencies}} (the runs
    pooled), for tree files with \code{lengths = "none"}.}
}
\value{
  A \code{phylo} with the trees' tip labels, rows in preorder, children in
  order of their smallest tip; \code{node.label} holds the proportion of
  trees holding each inner node's cluster (split), 1 at the root. Unrooted
  (\code{rooted = FALSE}), tip 1 hangs from the root. The clusters are
  those \code{\link[ape]{consensus}} keeps for the same \code{p}.
}
\seealso{
  \code{\link[ape]{consensus}}, \code{\link{greedy_consensus}} for the
  extended majority-rule consensus.
}
\examples{
runs <- system.file("extdata", c("mrbayes-posterior.run1.t",
                                 "mrbayes-posterior.run2.t"), package = "Palvetra")
tree <- majority_consensus(runs, lengths = "mean")
ape::write.tree(tree, digits = 3)
majority_consensus(runs, p = 1)
}
