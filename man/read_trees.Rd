\name{read_trees}
\alias{read_trees}
\title{Read Newick and NEXUS tree files}
\description{
  Reads every tree of a Newick or NEXUS file, as MrBayes, BEAST, RAxML,
  IQ-TREE and PAUP* write them, in native code, into the \code{multiPhylo}
  object that \code{ape::read.tree} or \code{ape::read.nexus} returns for
  the same file.
}
\usage{
read_trees(file, skip = 0L, max_trees = Inf, burnin = 0)
}
\arguments{
  \item{file}{path of the file: plain, or compressed by gzip, bzip2 or xz.}
  \item{skip}{number of trees to pass over first (a burn-in).}
  \item{max_trees}{largest number of trees to return after those skipped;
    0 returns no trees.}
  \item{burnin}{trees to pass over after \code{skip}: a count (1 or more),
    or a fraction in [0, 1) of the file's trees, rounded down (the trees are
    then counted first, each only scanned to its \code{;}).}
}
\details{
  A file whose first token is \code{#NEXUS} is read as NEXUS: the
  \code{TREE} commands of its \code{TREES} blocks, with their
  \code{TRANSLATE} tables; other blocks and commands are passed over. Any
  other file is read as Newick trees, each ended by \code{;}.

  Labels may be quoted with \verb{'} or \verb{"} (the quote doubled inside
  stands for itself; the quotes are not part of the label); comments in
  square brackets, BEAST's \code{[&...]} annotations and the rooting
  prefixes \code{[&R]} and \code{[&U]} are passed over; branch lengths may
  take any numeric notation R reads (\code{1e-5}, \code{1.5E+02}, \code{.5},
  \code{-0.0}, \code{Inf}, \code{NaN}, \code{NA}, hex such as \code{0x1p3};
  \code{1e999} is \code{Inf} and \code{1e-400} is 0, as ape reads them),
  but text after a number, or two signs, is refused; inner nodes may carry labels (kept as text, support values
  too) and may have a single child. A tree with a length somewhere has an
  \code{edge.length} with \code{NaN} where a length is absent, and
  \code{root.edge} when its root has one.

  Tips are numbered 1 to the number of tips in order of appearance and
  inner nodes in preorder from the root, as ape numbers them. When every
  tree has the same distinct tips, they are kept once, in the attribute
  \code{"TipLabel"} of the result, in the order of the \code{TRANSLATE}
  table if there is one, else in the order of the first tree, and every
  tree numbers its tips in that order.

  Skipped trees are only scanned to their \code{;}, and nothing after the
  last tree returned is read (but for a \code{burnin} fraction, which counts
  the trees of the whole file). A burn-in (\code{skip} and \code{burnin}
  together) that removes every tree of the file is an error giving both
  counts. A malformed file ends in an error giving the
  line and column (in bytes) and what was expected there; nothing is
  returned from it. A NEXUS \code{TREE} command missing its \code{;} before
  \code{END;} is such an error. The file is read once (a named pipe too);
  gzip, bzip2 and xz files are told by their first bytes and decompressed in
  memory, and a truncated or corrupt one is an error saying so.
}
\value{
  A \code{multiPhylo} list of \code{phylo} objects, named by the NEXUS tree
  names.
}
\examples{
file <- tempfile(fileext = ".nex")
writeLines(c("#NEXUS",
             "begin trees;",
             "  translate 1 Homo, 2 Pan, 3 Gorilla, 4 Pongo;",
             "  tree gen.100 = [&U] ((1:0.1,2:0.2)0.9:0.05,3:0.3,4:0.4);",
             "  tree gen.200 = [&U] ((1:0.1,3:0.2)0.6:0.05,2:0.3,4:0.4);",
             "  tree gen.300 = [&U] ((1:0.2,2:0.1)1:0.07,3:0.3,4:0.4);",
             "end;"), file)
trees <- read_trees(file, skip = 1)
names(trees)
names(read_trees(file, burnin = 0.5))  # floor(3 / 2) = 1 tree dropped
attr(trees, "TipLabel")
trees[[1]]$edge
}
