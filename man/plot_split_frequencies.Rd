\name{plot_split_frequencies}
\alias{plot_split_frequencies}
\alias{plot_asdsf_trace}
\title{Split Frequencies of MCMC Runs Against Each Other, and ASDSF Along the Chain}
\description{
  Convergence pictures of a posterior sample in several runs.
  \code{plot_split_frequencies} draws each split's frequency in one run
  against its frequency in another, with the diagonal where runs that
  agree put every split and the average standard deviation of split
  frequencies (ASDSF) in the title; for three or more runs it draws every
  pair. \code{plot_asdsf_trace} draws the ASDSF of the runs as the chain
  grows (cumulative windows), with the common 0.01 threshold.
}
\usage{
plot_split_frequencies(trees, burnin = 0, min_frequency = 0.05)
plot_asdsf_trace(trees, burnin = 0, windows = 20, min_frequency = 0.1)
}
\arguments{
  \item{trees}{the runs: several tree file names (a run each) or a list of
    \code{multiPhylo} (a run each, named after the runs), as
    \code{\link{split_frequencies}} takes them.}
  \item{burnin}{a count of trees (1 or more) or a fraction in [0, 1)
    dropped from the start of each run.}
  \item{min_frequency}{the splits drawn, and those over which the ASDSF is
    averaged, reach this frequency in at least one run.}
  \item{windows}{the number of points of the trace: window k holds the
    first k/\code{windows} of each run's trees after the burn-in.}
}
\value{
  Invisibly, what was drawn. \code{plot_split_frequencies}: a list with
  \code{frequencies}, the rows of \code{\link{split_frequencies}} drawn,
  and \code{asdsf}, the value in the title. \code{plot_asdsf_trace}: a
  data.frame with \code{trees} (trees per run in the window) and
  \code{asdsf}, as \code{\link{asdsf}} gives it for those trees.
}
\details{
  Both need at least two runs and stop with an error for one. Runs that
  sample the same distribution put their points near the diagonal and
  drive the trace towards 0; values below 0.01 are commonly read as a sign
  of convergence.
}
\seealso{\code{\link{split_frequencies}}, \code{\link{asdsf}},
  \code{\link{plot_tree_space}}}
\examples{
runs <- system.file("extdata", c("mrbayes-posterior.run1.t",
                                 "mrbayes-posterior.run2.t"),
                    package = "Palvetra")
plot_split_frequencies(runs, burnin = 0.25)
trace <- plot_asdsf_trace(runs, burnin = 0.25, windows = 10)
trace
}
