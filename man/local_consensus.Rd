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
local_consensus(trees, min_nodes = TRUE, rooted = NULL,
                lengths = c("none", "mean", "median"), burnin = 0,
                threads = 1L, parallel = c("threads", "future"))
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
  With \code{min_nodes = FALSE} the result resolved the fewest triplets of
  any tree displaying the shared ones on every random input of 4 to 9 tips
  checked. With \code{min_nodes = TRUE} the result is not always the tree
  with the fewest internal nodes: the programme peels a node's groups off
  one at a time and never joins them all into one child, so the trees
  \code{((a,b),(c,d),e)} and \code{((a,b,c,d),e)}, whose shared triplets
  are \code{ab|e} and \code{cd|e}, give \code{(e,(a,b),(c,d))} with three
  internal nodes although \code{((a,b,c,d),e)} displays both with two.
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
  With \code{lengths} other than \code{"none"} the greedy consensus keeps
  the trees too.
}
\value{
  A \code{phylo} with the input's tip labels, in the first tree's order,
  and branch lengths only as \code{lengths} asks. \code{node.label} holds, for each internal node,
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
