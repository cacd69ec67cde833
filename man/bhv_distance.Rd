\name{bhv_distance}
\alias{bhv_distance}
\title{BHV Geodesic Distances Between Trees}
\description{
  The Billera-Holmes-Vogtmann (BHV) geodesic distance between two trees
  with edge lengths, or between all pairs of a set of trees, computed with
  the polynomial-time geodesic algorithm of Owen and Provan. All pairs of a
  set run on several threads, or on the workers of a \pkg{future} plan
  (other cores, machines of a cluster, jobs of a scheduler).
}
\usage{
bhv_distance(x, y = NULL, threads = 1L, parallel = c("threads", "future"),
             rooted = FALSE)
}
\arguments{
  \item{x}{a \code{phylo} tree (with \code{y}), or a \code{multiPhylo} or
    list of \code{phylo} trees (without \code{y}).}
  \item{y}{a \code{phylo} tree, or \code{NULL} for all pairs of \code{x}.}
  \item{threads}{the number of threads for all pairs (0: the OpenMP
    default). With \code{parallel = "future"}, the threads each worker
    uses.}
  \item{parallel}{\code{"threads"} computes all pairs in this R process;
    \code{"future"} shares blocks of pairs out to the workers of the
    \pkg{future} plan the user has set.}
  \item{rooted}{\code{FALSE} reads the trees as unrooted, \code{TRUE} as
    rooted (see Details).}
}
\details{
  \emph{How a tree becomes a point of BHV space.} Every tree needs a
  finite, non-negative length on every edge, and all trees the same tip
  labels (matched by label, not by tip number). A tree is a set of splits
  with lengths plus one pendant length per tip:
  \itemize{
    \item Unrooted (\code{rooted = FALSE}, the default): the position of
      the root is ignored. Each internal edge is a split of the tips in
      two; the two edges at a bifurcating root are one edge whose length is
      their sum (when one of them leads to a tip, the sum is that tip's
      pendant length); a root edge is ignored. Distances are between
      unrooted trees on n tips, with the n pendant edges as n extra
      coordinates.
    \item Rooted (\code{rooted = TRUE}): the root counts as one more leaf,
      so each edge into an internal node is the cluster of tips below it
      (the two clusters at a bifurcating root are different splits), and
      the root edge (\code{root.edge}, 0 when absent) is the root's pendant
      edge.
  }
  In both readings a chain of single-child nodes is one edge with the sum
  of the lengths, and an internal edge of length 0 (or at most 1e-10) is
  absent (a polytomy). The
  pendant edges count as Euclidean coordinates, so the distance between
  two trees of one topology is the Euclidean distance of their edge
  lengths.

  \emph{All pairs.} Each tree is converted once, and the pairs are computed
  on \code{threads} threads; the value of each pair is exactly the value
  \code{bhv_distance(x[[i]], x[[j]])} gives, whatever the number of threads
  or workers. Ctrl-C stops the computation within a fraction of a second.
  In an interactive session a progress bar appears when the job looks like
  taking more than a few seconds.

  \emph{Beyond one machine.} With \code{parallel = "future"} the trees are
  cut into groups; every group, and every pair of groups, is one future
  that carries only its own trees, evaluated with
  \code{future.apply::future_lapply} on the plan the user has set, and the
  blocks are assembled into the same \code{dist} object. For a cluster,
  set the plan first, for example
  \preformatted{
library(future)
plan(cluster, workers = c("node1", "node1", "node2", "node2"))
d <- bhv_distance(trees, parallel = "future", threads = 8)
  }
  or, on a scheduler, \code{plan(future.batchtools::batchtools_slurm)}.
  Palvetra must be installed on every worker. \code{plan(multisession,
  workers = 4)} uses the cores of this machine in separate R processes.
}
\value{
  For two trees, one number. For a set of trees, a \code{"dist"} object of
  all pairs, labelled by the names of the trees.
}
\references{
  Billera, L. J., Holmes, S. P. and Vogtmann, K. (2001) Geometry of the
  space of phylogenetic trees. \emph{Advances in Applied Mathematics}
  \bold{27}, 733--767.

  Owen, M. and Provan, J. S. (2011) A fast algorithm for computing
  geodesic distances in tree space. \emph{IEEE/ACM Transactions on
  Computational Biology and Bioinformatics} \bold{8}, 2--13.
}
\seealso{\code{\link{bhv_geodesic}}, \code{\link{bhv_mean}}}
\examples{
x <- ape::read.tree(text = "((a:1,b:2):3,(c:4,d:5):6);")
y <- ape::read.tree(text = "((a:1,c:2):3,(b:4,d:5):6);")
bhv_distance(x, y)                 # sqrt(2^2 + 2^2 + 18^2)
bhv_distance(x, y, rooted = TRUE)

set.seed(1)
trees <- ape::rmtree(6, 20)
names(trees) <- paste0("tree", 1:6)
d <- bhv_distance(trees, threads = 2)
d
hclust(d)
}
\keyword{tree space}
