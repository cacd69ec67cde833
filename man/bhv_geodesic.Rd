\name{bhv_geodesic}
\alias{bhv_geodesic}
\title{Trees Along the BHV Geodesic Between Two Trees}
\description{
  The tree at fraction \code{t} of the way along the BHV geodesic (the
  shortest path in Billera-Holmes-Vogtmann tree space) from \code{x} to
  \code{y}.
}
\usage{
bhv_geodesic(x, y, t = 0.5, rooted = FALSE)
}
\arguments{
  \item{x, y}{\code{phylo} trees with edge lengths and the same tip
    labels.}
  \item{t}{one or more fractions between 0 (\code{x}) and 1 (\code{y}).}
  \item{rooted}{\code{FALSE} reads the trees as unrooted, \code{TRUE} as
    rooted; see \code{\link{bhv_distance}} for how a tree becomes a point
    of BHV space.}
}
\details{
  Along the geodesic the edges both trees share, and the pendant edges,
  change their lengths linearly; the other edges of \code{x} shrink to 0
  and edges of \code{y} grow from 0, in the groups and order of the
  geodesic, so the path may pass through trees with polytomies (or the
  star tree). The tree at \code{t} lies \code{t * bhv_distance(x, y)} from
  \code{x}; at \code{t = 0} it is \code{x} and at \code{t = 1} it is
  \code{y}, with their lengths.
}
\value{
  A \code{phylo} tree with edge lengths whose tips carry the labels of
  \code{x} (sorted); unrooted trees come with a multifurcating root next to
  the first label, rooted ones with a root edge. A \code{multiPhylo} when
  \code{t} has several values.
}
\seealso{\code{\link{bhv_distance}}, \code{\link{bhv_mean}}}
\examples{
x <- ape::read.tree(text = "((a:1,b:1):1,(c:1,d:1):1,e:1);")
y <- ape::read.tree(text = "((a:1,c:1):3,(b:1,d:1):1,e:1);")
path <- bhv_geodesic(x, y, c(0.25, 0.5, 0.75))
ape::write.tree(path)
bhv_distance(x, path[[1]]) / bhv_distance(x, y)   # 0.25
}
\keyword{tree space}
