\name{rstar_consensus}
\alias{rstar_consensus}
\title{R* consensus tree}
\description{
  The R* consensus is built from rooted triplets: a triplet
  \eqn{xy|z} is a majority triplet when more input trees resolve the three
  tips that way than either other way (unresolved trees count for none).
  The result holds every cluster \eqn{C} such that \eqn{xy|z} is a majority
  triplet for all tips \eqn{x, y} in \eqn{C} and \eqn{z} outside it. It is a
  statistically consistent estimator of a species tree from gene trees
  under the multispecies coalescent. The method is studied by Degnan,
  DeGiorgio, Bryant and Rosenberg (2009).
}
\usage{
rstar_consensus(trees, rooted = NULL)
}
\arguments{
  \item{trees}{the input trees: a \code{multiPhylo}, a list of \code{phylo}
    objects, or what \code{\link[ape]{read.tree}} or
    \code{\link[ape]{read.nexus}} return for several trees, or the name of
    a Newick or NEXUS file, read with \code{\link{read_trees}}. Every tree must
    carry the same set of distinct tip labels, in any order; tips are
    matched by label. Single-child nodes are collapsed first.}
  \item{rooted}{\code{TRUE} to use each tree's root as stored,
    \code{FALSE} to root every tree on the first tip label of the first tree
    first (so that its clusters are the sides of its splits away from that
    tip) and return an unrooted tree. The default \code{NULL} means
    \code{TRUE} when every input tree is rooted (\code{\link[ape]{is.rooted}})
    and \code{FALSE} otherwise. With \code{TRUE}, trees that
    \code{is.rooted} calls unrooted (a root of three or more children and
    no root edge) are taken as stored, with a warning.}
}
\value{
  A \code{phylo} with the input's tip labels, in the first tree's order,
  and no branch lengths. \code{node.label} holds, for each internal node,
  the proportion of the input trees that contain its cluster (with
  \code{rooted = FALSE}: its split); the root's value is 1.
}
\references{
  Degnan, J. H., DeGiorgio, M., Bryant, D. and Rosenberg, N. A. (2009).
  Properties of consensus methods for inferring species trees from gene
  trees. \emph{Systematic Biology} 58(1), 35--54.
}
\seealso{
  \code{\link[ape]{consensus}} for the strict and majority-rule consensus.
}
\examples{
trees <- ape::read.tree(text = c("((a,b),(c,(d,e)));", "((b,a),(e,(c,d)));",
                                 "((a,c),(b,(d,e)));"))
ape::write.tree(rstar_consensus(trees))
}
