\name{split_frequencies}
\alias{split_frequencies}
\title{Split frequencies of a tree sample, run by run}
\description{
  Counts every distinct non-trivial split (cluster, for rooted trees) of a
  sample of trees, such as the runs of a Bayesian analysis, and reports
  its frequency over all trees and in each run, with the spread of the
  run frequencies, as MrBayes' \code{sumt} writes them in its
  \code{.tstat} and \code{.parts} files.
}
\usage{
split_frequencies(trees, burnin = 0, rooted = NULL, threads = 1L,
                  parallel = c("threads", "future"))
}
\arguments{
  \item{trees}{the sample: a \code{multiPhylo}, a list of \code{phylo}, or
    the name of a Newick or NEXUS file (one run); several file names (one
    run per file, read natively by the sample reader without building \R
    trees: split frequencies and the majority tree count each chunk of text
    as it is read, so their memory grows with the distinct clusters, not
    with the trees; a named pipe is read with \code{\link{read_trees}}); or a list of
    \code{multiPhylo} (one per run, named after the runs). Tips are
    matched by label; every tree carries the same labels. Errors number
    the trees through the runs in order, after the burn-in. The functions
    that summarise lengths take them when every tree has an
    \code{edge.length}; each must then be finite and 0 or more. Trees in
    \R are read in batches of about 4 million edges (the option
    \code{Palvetra.batch_rows} sets another count): this function,
    \code{\link{asdsf}}, \code{\link{majority_consensus}} (without lengths)
    and \code{\link{annotate_tree}} keep no copy of them, only the table
    (and a tree for each cluster it first met) or the values they report.}
  \item{burnin}{the trees dropped from the start of each run: a count
    (1 or more) or a fraction in [0, 1) of each run's trees, rounded
    down (MrBayes' \code{relburnin}); for files, one value for every file
    or one per file.}
  \item{rooted}{\code{TRUE} counts the clusters of the trees as rooted,
    \code{FALSE} their splits. The default \code{NULL} means \code{TRUE}
    when every tree has a root edge or at most two children at its root,
    as in the consensus functions.}
  \item{threads}{OpenMP threads that read and count tree files (0 lets
    OpenMP choose); the result is the same for any count.}
  \item{parallel}{\code{"threads"} reads tree files in this process;
    \code{"future"} sends the runs (or ranges of a run's trees, when there
    are fewer runs than workers) to the workers of the user's \pkg{future}
    plan, each returning its clade table, merged in order: the same result
    as in one process. Palvetra must be installed on the workers.}
}
\details{
  A split is written as its side away from the first tip label (of the
  first tree's label order), so that each split has one pattern; the two
  edges at a bifurcating root are one split. Trivial splits (of one tip,
  or all but one) are left out. The trees are counted by adding up random
  tip keys from the tips to the root, in a table of the distinct splits
  whose size grows with the splits, not with the trees.
}
\value{
  A \code{data.frame}, one row per split, most frequent first (equally
  frequent ones in the order first met): \code{pattern}, a string of
  \code{.} and \code{*}, one character per tip in the first tree's label
  order, \code{.} on the side of the first label (for rooted clusters,
  \code{*} marks the cluster); \code{count}, the trees holding it;
  \code{frequency}, count over all trees; one column per run with its
  frequency in that run, named after the run (the file names, the names of
  the list, else \code{run1}, \code{run2}, ...); and across the runs
  \code{sd} (the sample standard deviation, \code{NA} for one run),
  \code{min} and \code{max}.
}
\seealso{
  \code{\link{asdsf}} for their average standard deviation,
  \code{\link{majority_consensus}} and \code{\link{annotate_tree}}.
}
\examples{
runs <- system.file("extdata", c("mrbayes-posterior.run1.t",
                                 "mrbayes-posterior.run2.t"), package = "Palvetra")
freq <- split_frequencies(runs, burnin = 0.25)
head(freq)
}
