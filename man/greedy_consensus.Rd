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
greedy_consensus(trees, rooted = NULL, lengths = c("none", "mean", "median"),
                 burnin = 0, threads = 1L, parallel = c("threads", "future"))
}
\arguments{
  \item{trees}{the input trees: a \code{multiPhylo}, a list of \code{phylo}
    objects, or what \code{\link[ape]{read.tree}} or
    \code{\link[ape]{read.nexus}} return for several trees, or the names of
    Newick or NEXUS files (plain, gzip, bzip2 or xz), one run of a sample
    per file, read natively without building \R trees (see
    \sQuote{Tree files}). Every tree must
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
  \item{lengths}{\code{"mean"} or \code{"median"} sets each edge's length
    to the mean or median length of its cluster (split) over the input
    trees holding it, when every tree has edge lengths (see
    \code{\link{annotate_tree}}); the default \code{"none"} returns no
    lengths.}
  \item{burnin}{the trees to drop from the start of each run: a count (1
    or more) or a fraction in [0, 1) of the run's trees, rounded down; one
    value for every run or one per file. On a list of trees it drops from
    the start of the list.}
  \item{threads}{the number of OpenMP threads that read and count tree
    files; 0 leaves the choice to OpenMP. The result is the same for any
    number.}
  \item{parallel}{\code{"threads"} reads the files in this process on
    \code{threads} threads; \code{"future"} sends the runs (or ranges of
    a run's trees, when there are fewer runs than workers) to the workers of
    the user's \pkg{future} plan, which return their counts or trees to be
    merged in order: the same result as in one process. Palvetra must be
    installed on the workers.}
}
\details{
  Among clusters of equal frequency, the order in which they are tried
  follows the tip order of the first tree (its \code{tip.label}): with tip
  \eqn{i} of that order as bit \eqn{i - 1}, tip sets are compared in blocks
  of 60 tips, the first block first, each block as a binary number, smaller
  first. Reordering the first tree's tip labels can therefore change which
  of two equally frequent conflicting clusters is kept.
}
\section{Tree files}{
  Given file names, the trees are read straight from the files: each file
  is cut at tree ends into chunks that are parsed on \code{threads}
  threads, and skipped burn-in trees are only scanned to their \code{;}.
  The greedy consensus counts each chunk's clusters and keeps only the
  counts, so its memory grows with the distinct clusters and not with the
  trees; the other methods keep the trees in native form (a few bytes a
  node), never as \R objects. Tips are numbered in the order of the first
  tree left after the burn-in (of its \code{TRANSLATE} table when the table
  holds just its tips), as \code{\link{read_trees}} orders them, and the
  result equals the method on \code{read_trees(files, burnin = burnin)}.
  A file that cannot be read or ends inside a tree, a tree whose tips are
  not those of the first tree, and a burn-in that leaves no tree of a run
  are errors naming the file and the tree; nothing is returned. A named
  pipe, which can be read only once, is read with \code{read_trees} first.
  With \code{lengths} other than \code{"none"} the files are read a second
  time for the lengths of the result's clusters, and no tree is kept.
}
\value{
  A \code{phylo} with the input's tip labels, in the first tree's order,
  and branch lengths only as \code{lengths} asks. \code{node.label} holds, for each internal node,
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
