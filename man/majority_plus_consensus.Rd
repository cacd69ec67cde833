\name{majority_plus_consensus}
\alias{majority_plus_consensus}
\title{Majority-rule (+) consensus tree}
\description{
  The majority-rule (+) consensus holds the clusters that occur in more
  input trees than they conflict with, that is, the clusters present in more
  trees than the number of trees holding an incompatible cluster. It
  contains the majority-rule consensus and is a median tree under a
  distance that charges conflicts more than missing resolution. The method
  is due to Dong, Fernández-Baca, McMorris and Powers (2010).
}
\usage{
majority_plus_consensus(trees, rooted = NULL)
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
  Dong, J., Fernández-Baca, D., McMorris, F. R. and Powers, R. C. (2010).
  Majority-rule (+) consensus trees. \emph{Mathematical Biosciences}
  228(1), 10--15.
}
\seealso{
  \code{\link[ape]{consensus}} for the strict and majority-rule consensus.
}
\examples{
path <- system.file("extdata", "example-trees.nwk", package = "Palvetra")
trees <- ape::read.tree(path)
ape::write.tree(majority_plus_consensus(trees))
}
