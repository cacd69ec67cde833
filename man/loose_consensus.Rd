\name{loose_consensus}
\alias{loose_consensus}
\title{Loose (semi-strict) consensus tree}
\description{
  The loose consensus, also called the semi-strict or combinable-component
  consensus, holds every cluster that occurs in at least one input tree and
  is compatible with every input tree. It contains the strict consensus and
  resolves what some trees resolve and no tree contradicts. The method is
  due to Bremer (1990).
}
\usage{
loose_consensus(trees, rooted = NULL)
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
  Bremer, K. (1990). Combinable component consensus. \emph{Cladistics}
  6(4), 369--372.
}
\seealso{
  \code{\link[ape]{consensus}} for the strict and majority-rule consensus.
}
\examples{
trees <- ape::read.tree(text = c("((a,b),(c,(d,e)));", "((b,a),(e,(c,d)));",
                                 "((a,c),(b,(d,e)));"))
ape::write.tree(loose_consensus(trees))
}
