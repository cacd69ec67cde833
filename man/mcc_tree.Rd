\name{mcc_tree}
\alias{mcc_tree}
\title{Maximum clade credibility tree}
\description{
  The sampled tree whose clusters have the largest product of
  credibilities (the proportion of the trees holding each), annotated from
  the sample, with its edge lengths set from the chosen node heights, as
  BEAST's TreeAnnotator gives it.
}
\usage{
mcc_tree(trees, heights = c("ca", "mean", "median", "keep"), burnin = 0,
         threads = 1L, parallel = c("threads", "future"))
}
\arguments{
  \item{trees}{a sample of rooted trees, as for
    \code{\link{split_frequencies}} (runs are pooled). The trees are read as
    rooted.}
  \item{heights}{the node heights: \code{"ca"} the mean height of the common
    ancestor of each node's tips over all trees, \code{"mean"} or
    \code{"median"} the mean or median height of each node's cluster over
    the trees holding it, \code{"keep"} the sampled tree's own lengths.}
  \item{burnin}{the trees dropped from the start of each run, as a count or
    a fraction (TreeAnnotator's \code{-burnin 10} is \code{burnin = 0.1});
    for files, one value for every file or one per file. Files are read
    natively in three passes (the clade table, the score of each tree, the
    chosen tree's annotation), and no tree is kept.}
  \item{threads}{OpenMP threads for the passes that score and annotate
    the trees (0 lets OpenMP choose); the result is the same for any
    count.}
  \item{parallel}{as for \code{\link{annotate_tree}}: on a \pkg{future}
    plan the workers read the files and this process keeps their trees in
    native form.}
}
\details{
  The score of a tree is the sum of the logarithms of its clusters'
  credibilities (tips and root count 1); the first of the best trees is
  taken (a later tree must score higher by more than \eqn{10^{-12}} of the
  score, the rounding of the sums, so that trees of one topology tie
  whatever their node order). Heights and annotations are those of
  \code{\link{annotate_tree}}; an edge's length is its parent's height less
  its child's.

  Memory: the clade table (about 80 bytes per distinct cluster) and, for
  trees held in R, each tree's clusters by their number in it (4 bytes per
  inner node); then the chosen tree's values, as \code{\link{annotate_tree}}
  keeps them. Trees held in R are read where R holds them, as
  \code{\link[ape]{read.nexus}} gives them; a tree whose edge matrix is not
  an integer matrix in cladewise order, whose lengths are integers, whose
  labels are in another order than the first tree's, or that has
  single-child nodes, is read into a checked copy of its own. Files are
  read again.
}
\value{
  The chosen tree as \code{\link{annotate_tree}} returns it, with
  \code{edge.length} from the heights, and the attributes \code{heights},
  \code{log_clade_credibility} and \code{sample_tree} (its position in the
  sample after the burn-in).
}
\seealso{\code{\link{annotate_tree}}, \code{\link{write_annotated_nexus}}}
\examples{
set.seed(1)
trees <- c(rep(list(ape::rcoal(8)), 3), lapply(1:20, function(i) ape::rcoal(8)))
trees <- lapply(trees, function(tr) { tr$tip.label <- paste0("t", 1:8)[
  order(tr$tip.label)]; tr })
class(trees) <- "multiPhylo"
tree <- mcc_tree(trees, heights = "median")
attr(tree, "sample_tree")
head(tree$annotations)
}
