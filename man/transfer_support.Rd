\name{transfer_support}
\alias{transfer_support}
\title{Transfer bootstrap expectation of a tree's edges}
\description{
  The transfer bootstrap expectation (TBE) of Lemoine et al. (2018) gives
  each edge of a reference tree (a maximum-likelihood tree, say) the
  support of a set of bootstrap trees on the same tips. An edge splits the
  tips into two sides, the smaller of \eqn{p} tips. Its transfer index in a
  bootstrap tree is the fewest tips that must move from one side to the
  other to make the split one of the tree's splits; it is at most
  \eqn{p - 1} (a split of one tip against the rest is in every tree). The
  TBE is one minus the mean over the trees of the transfer index divided by
  \eqn{p - 1}: 1 for an edge every tree holds, near 0 for one no tree
  comes near. Unlike the bootstrap proportion of \code{\link{split_support}},
  an edge that most trees hold up to a few misplaced tips keeps a high
  value, which makes it informative on large trees.
}
\usage{
transfer_support(tree, trees, threads = 1L, burnin = 0,
                 parallel = c("threads", "future"))
}
\arguments{
  \item{tree}{the reference tree, a \code{phylo} with the tip labels of
    \code{trees}, in any order.}
  \item{trees}{the bootstrap trees: a \code{multiPhylo}, a list of
    \code{phylo} objects, what \code{\link[ape]{read.tree}} or
    \code{\link[ape]{read.nexus}} return for several trees, or the names of
    Newick or NEXUS files (plain or compressed), read natively chunk by
    chunk, each chunk's trees counted and dropped, so that memory does not
    grow with the trees (a named pipe is read with \code{\link{read_trees}}
    first). Every tree
    carries the same set of distinct tip labels (at least 4); tips are
    matched by label. Their roots are ignored.}
  \item{threads}{the number of OpenMP threads the trees are shared out
    among, and that read tree files (0 leaves the choice to OpenMP). The
    values are the same for any number.}
  \item{burnin}{the trees dropped from the start of each file (or of the
    list): a count (1 or more) or a fraction in [0, 1), rounded down; one
    value for every file or one per file.}
  \item{parallel}{\code{"threads"} reads tree files in this process;
    \code{"future"} sends the files (or ranges of a file's trees, when
    there are fewer files than workers) to the workers of the user's
    \pkg{future} plan, each returning its integer sums, added up: the same
    values as in one process. Palvetra must be installed on the workers.}
}
\details{
  Every transfer index of a bootstrap tree is found in time
  \eqn{O(n \log^2 n)} for \eqn{n} tips and memory linear in \eqn{n}, without
  comparing every pair of splits: the reference is walked along its heavy
  paths, and the bootstrap tree keeps, for the tips met so far, the
  smallest and largest distance to any of its splits in range trees over
  its own heavy paths. Splits the bootstrap tree holds as they are have
  index 0 and are found first, in linear time. Ctrl-C stops a long call;
  an interactive session shows a progress bar for calls of more than a few
  seconds.
}
\value{
  \code{tree} with \code{node.label} set: entry \eqn{k} is the TBE (a
  proportion between 0 and 1) of the edge above node \eqn{n + k}.
  Edges whose smaller side has fewer than two tips get \code{NA}, and so
  does the root, which has no edge above it. On a rooted reference the two
  edges at the root are one split, so both child nodes get its value. A
  node with a single child has its child's split and value.
}
\references{
  Lemoine, F., Domelevo Entfellner, J.-B., Wilkinson, E., Correia, D.,
  Dávila Felipe, M., De Oliveira, T. and Gascuel, O. (2018). Renewing
  Felsenstein's phylogenetic bootstrap in the era of big data.
  \emph{Nature} 556, 452--456.

  Truszkowski, J., Gascuel, O. and Swenson, K. M. (2019). Rapidly computing
  the phylogenetic transfer index. \emph{19th International Workshop on
  Algorithms in Bioinformatics (WABI 2019)}, LIPIcs 143, 20:1--20:12.
}
\seealso{
  \code{\link{split_support}} for Felsenstein's bootstrap proportions on
  the same edges; \code{\link{transfer_consensus}}.
}
\examples{
path <- system.file("extdata", "example-trees.nwk", package = "Palvetra")
trees <- ape::read.tree(path)
reference <- greedy_consensus(trees, rooted = FALSE)
tbe <- transfer_support(reference, trees, threads = 2)
fbp <- split_support(reference, trees)
round(cbind(TBE = tbe$node.label, FBP = fbp$node.label), 2)
ape::plot.phylo(tbe, show.node.label = FALSE)
ape::nodelabels(round(tbe$node.label, 2), frame = "none", adj = c(1.2, -0.4))
}
