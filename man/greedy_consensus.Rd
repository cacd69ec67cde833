\name{greedy_consensus}
\alias{greedy_consensus}
\title{Greedy consensus tree}
\description{
  The greedy consensus (also called the extended majority-rule
  consensus) considers every cluster of the input trees once, from the most
  frequent to the least frequent, and keeps it when it is compatible with
  every cluster kept before it. It contains the majority-rule consensus and
  is usually much better resolved. The method is described by Bryant (2003).
}
\usage{
greedy_consensus(trees, rooted = NULL)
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
  Among clusters of equal frequency, the order in which they are tried
  follows the tip order of the first tree (its \code{tip.label}): with tip
  \eqn{i} of that order as bit \eqn{i - 1}, tip sets are compared in blocks
  of 60 tips, the first block first, each block as a binary number, smaller
  first. Reordering the first tree's tip labels can therefore change which
  of two equally frequent conflicting clusters is kept.
}
\value{
  A \code{phylo} with the input's tip labels, in the first tree's order,
  and no branch lengths. \code{node.label} holds, for each internal node,
  the proportion of the input trees that contain its cluster (with
  \code{rooted = FALSE}: its split); the root's value is 1.
}
\references{
  Bryant, D. (2003). A classification of consensus methods for
  phylogenetics. In M. F. Janowitz, F.-J. Lapointe, F. R. McMorris,
  B. Mirkin and F. S. Roberts (eds.), \emph{Bioconsensus}, DIMACS Series in
  Discrete Mathematics and Theoretical Computer Science 61, 163--184.
  American Mathematical Society.
}
\seealso{
  \code{\link[ape]{consensus}} for the strict and majority-rule consensus.
}
\examples{
path <- system.file("extdata", "example-trees.nwk", package = "Palvetra")
trees <- ape::read.tree(path)
tree <- greedy_consensus(trees)
ape::write.tree(tree)
}
