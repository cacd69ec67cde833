\name{transfer_consensus}
\alias{transfer_consensus}
\title{Transfer consensus tree}
\description{
  The transfer consensus chooses a compatible set of splits from those of
  the input trees that minimises the transfer dissimilarity to them: the
  cost of each chosen split against the input trees plus the cost of the
  input trees' splits against the chosen ones, each measured by the
  transfer distance (the number of tips to move to turn one split into the
  other). Starting from the chosen set it adds or removes one split at a
  time while a move lowers that total. Unlike the majority-rule consensus
  it keeps well-placed splits that are found in few trees. The root is
  ignored. The method is due to Takazawa, Takeda, Hayamizu and Gascuel
  (2024); the transfer distance to Lemoine et al. (2018).
}
\usage{
transfer_consensus(trees, normalize = TRUE, best_improvement = FALSE,
                   start = c("empty", "majority"), threads = 1L,
                   lengths = c("none", "mean", "median"))
}
\arguments{
  \item{trees}{the input trees: a \code{multiPhylo}, a list of \code{phylo}
    objects, or what \code{\link[ape]{read.tree}} or
    \code{\link[ape]{read.nexus}} return for several trees, or the name of
    a Newick or NEXUS file, read with \code{\link{read_trees}}. Every tree must
    carry the same set of distinct tip labels, in any order; tips are
    matched by label. Single-child nodes are collapsed first.}
  \item{normalize}{\code{TRUE} to divide each split's transfer distance
    by its largest possible value (its smaller side's size minus one), as
    the transfer bootstrap expectation does; \code{FALSE} for raw distances.}
  \item{best_improvement}{\code{FALSE} to take the first improving move found
    in decreasing order of split frequency, \code{TRUE} to take the best
    move of each pass.}
  \item{start}{the set the search starts from: \code{"empty"} or the splits
    of more than half of the trees (\code{"majority"}).}
  \item{threads}{the number of OpenMP threads for the distance tables; 0
    leaves the choice to OpenMP.}
  \item{lengths}{\code{"mean"} or \code{"median"} sets each edge's length
    to the mean or median length of its split over the input trees holding
    it, when every tree has edge lengths (see \code{\link{annotate_tree}});
    the default \code{"none"} returns no lengths.}
}
\value{
  An unrooted \code{phylo} with the input's tip labels, in the first tree's
  order, and branch lengths only as \code{lengths} asks. \code{node.label} holds, for each internal
  node, the proportion of the input trees that contain its split; the
  root's value is 1.
}
\references{
  Takazawa, Y., Takeda, A., Hayamizu, M. and Gascuel, O. (2024).
  Outperforming the majority-rule consensus tree using fine-grained
  dissimilarity measures. \emph{bioRxiv} preprint.

  Lemoine, F., Domelevo Entfellner, J.-B., Wilkinson, E., Correia, D.,
  Dávila Felipe, M., De Oliveira, T. and Gascuel, O. (2018). Renewing
  Felsenstein's phylogenetic bootstrap in the era of big data.
  \emph{Nature} 556, 452--456.
}
\seealso{
  \code{\link[ape]{consensus}} for the strict and majority-rule consensus.
}
\examples{
path <- system.file("extdata", "example-trees.nwk", package = "Palvetra")
trees <- ape::read.tree(path)
tree <- transfer_consensus(trees, start = "majority")
ape::write.tree(tree)
}
