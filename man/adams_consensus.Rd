\name{adams_consensus}
\alias{adams_consensus}
\title{Adams consensus tree}
\description{
  The Adams consensus is built from the top down: the tips are split into
  the non-empty intersections of the root partitions of all input trees, and
  each part is treated in the same way on the input trees restricted to it.
  It keeps nestings shared by the trees even when no tree shares a cluster,
  so that a tip whose position varies (a rogue) drops towards the root. The
  method is due to Adams (1972).
}
\usage{
adams_consensus(trees, rooted = NULL)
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
\details{
  The support of an Adams node is the proportion of input trees that
  contain its cluster, as for the other methods; since the Adams consensus
  may hold clusters that no input tree has, a support of 0 is possible.
}
\value{
  A \code{phylo} with the input's tip labels, in the first tree's order,
  and no branch lengths. \code{node.label} holds, for each internal node,
  the proportion of the input trees that contain its cluster (with
  \code{rooted = FALSE}: its split); the root's value is 1.
}
\references{
  Adams, E. N. (1972). Consensus techniques and the comparison of
  taxonomic trees. \emph{Systematic Zoology} 21(4), 390--397.
}
\seealso{
  \code{\link[ape]{consensus}} for the strict and majority-rule consensus.
}
\examples{
trees <- ape::read.tree(text = c("((a,b),(c,(d,e)));", "((b,a),(e,(c,d)));",
                                 "((a,c),(b,(d,e)));"))
ape::write.tree(adams_consensus(trees))
}
