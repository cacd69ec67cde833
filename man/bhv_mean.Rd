\name{bhv_mean}
\alias{bhv_mean}
\title{The Frechet Mean of Trees in BHV Tree Space}
\description{
  An estimate of the Frechet mean (barycentre) of a set of trees in
  Billera-Holmes-Vogtmann tree space, by Sturm's inductive mean: the
  estimate moves 1/k of the way along the geodesic towards the k-th tree
  visited, the trees visited in random cycles.
}
\usage{
bhv_mean(trees, max_iter = 10000L, tol = 1e-3, patience = 20L,
         rooted = FALSE)
}
\arguments{
  \item{trees}{a \code{multiPhylo} or list of \code{phylo} trees with edge
    lengths and the same tip labels.}
  \item{max_iter}{the largest number of steps, counting the start: at most
    \code{max_iter - 1} steps are taken.}
  \item{tol}{the tolerance relative to the trees' spread: a step shorter
    than \code{tol} times the root mean square distance of the trees to a
    first estimate counts as short.}
  \item{patience}{the number of consecutive short steps that end the walk
    as converged.}
  \item{rooted}{\code{FALSE} reads the trees as unrooted, \code{TRUE} as
    rooted; see \code{\link{bhv_distance}}.}
}
\details{
  A burn-in of five cycles gives a first estimate, from which the spread of
  the trees turns \code{tol} into a step length \code{epsilon}; the walk
  then starts afresh and stops after \code{patience} consecutive steps
  shorter than \code{epsilon}, or after \code{max_iter - 1} steps (with a
  warning). The visiting order is drawn from R's random number generator,
  so the result follows \code{set.seed}. Ctrl-C stops the walk.

  \code{converged} is a criterion on the step length, not on the mean: the
  inductive mean's step towards the k-th tree visited shrinks as
  \eqn{1/k}, so the steps fall below \code{epsilon} after roughly
  \code{1/tol} steps whatever the trees, and the walk then ends
  \code{patience} steps later. Compare means from several seeds, or with a
  smaller \code{tol}, to judge how far the mean has settled.
}
\value{
  The mean as a \code{phylo} tree with edge lengths (tips labelled as in
  \code{\link{bhv_geodesic}}), with the attributes \code{"iterations"} (the
  number of steps taken), \code{"converged"} (\code{TRUE} when the walk
  ended by \code{patience}) and \code{"epsilon"} (the step length below
  which a step is short). The mean of a single tree is that tree, with 0
  iterations, \code{converged} \code{TRUE} and \code{epsilon} \code{NA}.
}
\references{
  Sturm, K.-T. (2003) Probability measures on metric spaces of nonpositive
  curvature. \emph{Contemporary Mathematics} \bold{338}, 357--390.

  Miller, E., Owen, M. and Provan, J. S. (2015) Polyhedral computational
  geometry for averaging metric phylogenetic trees. \emph{Advances in
  Applied Mathematics} \bold{68}, 51--91.
}
\seealso{\code{\link{bhv_distance}}, \code{\link{bhv_geodesic}}}
\examples{
set.seed(2)
base <- ape::rtree(8)
trees <- lapply(1:10, function(i) {
  tree <- base
  tree$edge.length <- runif(length(tree$edge.length))
  tree
})
m <- bhv_mean(trees, max_iter = 2000)
attributes(m)[c("iterations", "converged", "epsilon")]
ape::write.tree(m, digits = 3)
}
\keyword{tree space}
