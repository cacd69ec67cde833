\name{quartet_consensus}
\alias{quartet_consensus}
\title{Quartet consensus tree}
\description{
  The quartet consensus chooses a compatible set of splits from those of
  the input trees so that the resolved four-tip subtrees (quartets) of the
  result disagree as little as possible with those of the input trees,
  summed over all trees and quartets (the quartet distance of Estabrook,
  McMorris and Meacham, 1985). A quartet costs 0 where the result and a
  tree resolve it alike or both leave it unresolved, 1 where exactly one of
  them leaves it unresolved, and 2 where both resolve it, differently. It starts from the chosen set and adds or
  removes one split at a time while a move lowers that total, as the
  transfer consensus of Takazawa, Takeda, Hayamizu and Gascuel (2024) does
  for the transfer distance. The root is ignored; 4 to 100 tips are
  accepted.
}
\usage{
quartet_consensus(trees, start = c("empty", "majority", "greedy"),
                  best_improvement = FALSE)
}
\arguments{
  \item{trees}{the input trees: a \code{multiPhylo}, a list of \code{phylo}
    objects, or what \code{\link[ape]{read.tree}} or
    \code{\link[ape]{read.nexus}} return for several trees, or the name of
    a Newick or NEXUS file, read with \code{\link{read_trees}}. Every tree must
    carry the same set of distinct tip labels, in any order; tips are
    matched by label. Single-child nodes are collapsed first.}
  \item{start}{the set the search starts from: \code{"empty"}, the
    splits of more than half of the trees (\code{"majority"}), or those
    followed by every further split compatible with the set, in decreasing
    frequency (\code{"greedy"}).}
  \item{best_improvement}{\code{FALSE} to take the first improving move found
    in decreasing order of split frequency, \code{TRUE} to take the best
    move of each pass.}
}
\value{
  An unrooted \code{phylo} with the input's tip labels, in the first tree's
  order, and no branch lengths. \code{node.label} holds, for each internal
  node, the proportion of the input trees that contain its split; the
  root's value is 1.
}
\references{
  Estabrook, G. F., McMorris, F. R. and Meacham, C. A. (1985). Comparison
  of undirected phylogenetic trees based on subtrees of four evolutionary
  units. \emph{Systematic Zoology} 34(2), 193--200.

  Takazawa, Y., Takeda, A., Hayamizu, M. and Gascuel, O. (2024).
  Outperforming the majority-rule consensus tree using fine-grained
  dissimilarity measures. \emph{bioRxiv} preprint.
}
\seealso{
  \code{\link[ape]{consensus}} for the strict and majority-rule consensus.
}
\examples{
trees <- ape::read.tree(text = c("((a,b),(c,(d,e)));", "((b,a),(e,(c,d)));",
                                 "((a,c),(b,(d,e)));"))
ape::write.tree(quartet_consensus(trees, start = "majority"))
}
