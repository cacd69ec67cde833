\name{split_support}
\alias{split_support}
\title{Bootstrap proportions of a tree's edges}
\description{
  Felsenstein's bootstrap proportion of each edge of a reference tree: the
  share of the bootstrap trees that hold the edge's split (the bipartition
  of the tips it makes, whichever side a tree's node holds). The edges and
  their layout are those of \code{\link{transfer_support}}, for tables of
  both side by side.
}
\usage{
split_support(tree, trees, burnin = 0, threads = 1L,
              parallel = c("threads", "future"))
}
\arguments{
  \item{tree}{the reference tree, a \code{phylo} with the tip labels of
    \code{trees}, in any order.}
  \item{trees}{the bootstrap trees, as for \code{\link{transfer_support}}:
    a \code{multiPhylo}, a list of \code{phylo} objects or file names, with
    the same set of at least 4 distinct tip labels. Their roots are ignored.}
  \item{burnin}{the trees dropped from the start of each file (or of the
    list), as for \code{\link{transfer_support}}.}
  \item{threads}{the number of OpenMP threads that read tree files.}
  \item{parallel}{as for \code{\link{transfer_support}}.}
}
\value{
  \code{tree} with \code{node.label} set: entry \eqn{k} is the proportion
  (0 to 1) of trees holding the split of the edge above node \eqn{n + k},
  and \code{NA} at the root. On a rooted reference the two edges at the
  root are one split, so both child nodes get its value. A split of one tip
  against the rest is in every tree (1). A node with a single child has
  its child's split and value.
}
\references{
  Felsenstein, J. (1985). Confidence limits on phylogenies: an approach
  using the bootstrap. \emph{Evolution} 39, 783--791.
}
\seealso{
  \code{\link{transfer_support}}; \code{\link[ape]{prop.clades}}, which
  gives the same counts on unrooted trees.
}
\examples{
path <- system.file("extdata", "example-trees.nwk", package = "Palvetra")
trees <- ape::read.tree(path)
reference <- greedy_consensus(trees, rooted = FALSE)
split_support(reference, trees)$node.label
}
