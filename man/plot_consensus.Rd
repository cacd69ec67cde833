\name{plot_consensus}
\alias{plot_consensus}
\title{A Summary Tree With Its Support}
\description{
  Draws a consensus, annotated or maximum clade credibility tree with
  \code{\link[ape]{plot.phylo}} and writes the support in its node labels
  beside each inner node, on the edge above it. A tree from
  \code{\link{mcc_tree}} or \code{\link{annotate_tree}} with node-height
  intervals in its \code{annotations} gets them as bars across its nodes.
}
\usage{
plot_consensus(tree, digits = 2, ...)
}
\arguments{
  \item{tree}{a \code{phylo}, such as a result of the consensus
    functions.}
  \item{digits}{the decimals of the support shown.}
  \item{\dots}{passed on to \code{\link[ape]{plot.phylo}} (\code{cex},
    \code{main}, \code{type} and so on). Height bars are drawn only for
    the rightwards direction.}
}
\value{
  Invisibly, a list with \code{support} (the node labels as numbers, named
  by node) and \code{bars} (a data.frame with the node, the two ends of its
  height interval on the plot's x axis and its y position, or
  \code{NULL}).
}
\seealso{\code{\link{greedy_consensus}}, \code{\link{mcc_tree}}}
\examples{
trees <- ape::read.tree(system.file("extdata", "example-trees.nwk",
                                    package = "Palvetra"))
plot_consensus(greedy_consensus(trees), cex = 0.7)
}
