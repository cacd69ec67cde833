\name{local_consensus}
\alias{local_consensus}
\title{Local consensus tree}
\description{
  The local consensus is a tree that displays every rooted triplet on
  which all input trees agree. Among such trees it looks for one with the
  fewest internal nodes (\code{min_nodes = TRUE}) or one that resolves the
  fewest triplets (\code{min_nodes = FALSE}), by a dynamic programme over
  all subsets of tips; time and memory grow as \eqn{2^n}, so at most 20
  tips are accepted. The method is due to Kannan,
  Warnow and Yooseph (1998).
}
\usage{
local_consensus(trees, min_nodes = TRUE, rooted = NULL)
}
\arguments{
  \item{trees}{the input trees: a \code{multiPhylo}, a list of \code{phylo}
    objects, or what \code{\link[ape]{read.tree}} or
    \code{\link[ape]{read.nexus}} return for several trees, or the name of
    a Newick or NEXUS file, read with \code{\link{read_trees}}. Every tree must
    carry the same set of distinct tip labels, in any order; tips are
    matched by label. Single-child nodes are collapsed first.}
  \item{min_nodes}{\code{TRUE} to minimise the number of internal
    nodes, \code{FALSE} to minimise the number of resolved triplets (the
    shared ones must be displayed; every further resolved triplet costs
    one).}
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
  With \code{min_nodes = FALSE} the result resolved the fewest triplets of
  any tree displaying the shared ones on every random input of 4 to 9 tips
  checked. With \code{min_nodes = TRUE} the result is not always the tree
  with the fewest internal nodes: the programme peels a node's groups off
  one at a time and never joins them all into one child, so the trees
  \code{((a,b),(c,d),e)} and \code{((a,b,c,d),e)}, whose shared triplets
  are \code{ab|e} and \code{cd|e}, give \code{(e,(a,b),(c,d))} with three
  internal nodes although \code{((a,b,c,d),e)} displays both with two.
}
\value{
  A \code{phylo} with the input's tip labels, in the first tree's order,
  and no branch lengths. \code{node.label} holds, for each internal node,
  the proportion of the input trees that contain its cluster (with
  \code{rooted = FALSE}: its split); the root's value is 1.
}
\references{
  Kannan, S., Warnow, T. and Yooseph, S. (1998). Computing the local
  consensus of trees. \emph{SIAM Journal on Computing} 27(6), 1695--1724.
}
\seealso{
  \code{\link[ape]{consensus}} for the strict and majority-rule consensus.
}
\examples{
trees <- ape::read.tree(text = c("((a,b),(c,(d,e)));", "((b,a),(e,(c,d)));",
                                 "((a,c),(b,(d,e)));"))
ape::write.tree(local_consensus(trees))
ape::write.tree(local_consensus(trees, min_nodes = FALSE))
}
