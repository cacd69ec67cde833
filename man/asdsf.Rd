\name{asdsf}
\alias{asdsf}
\title{Average standard deviation of split frequencies}
\description{
  The convergence diagnostic of MrBayes: the mean, over the splits whose
  frequency reaches \code{min_frequency} in at least one run, of the
  sample standard deviation of their frequencies across the runs.
}
\usage{
asdsf(trees, burnin = 0, min_frequency = 0.1, threads = 1L,
      parallel = c("threads", "future"))
}
\arguments{
  \item{trees}{at least two runs: several file names or a list of
    \code{multiPhylo}, as for \code{\link{split_frequencies}}.}
  \item{burnin}{the trees dropped from the start of each run, as for
    \code{\link{split_frequencies}}.}
  \item{min_frequency}{the frequency a split must reach in some run to
    count (MrBayes' \code{minpartfreq}).}
  \item{threads}{OpenMP threads that read and count tree files, as for
    \code{\link{split_frequencies}}.}
  \item{parallel}{as for \code{\link{split_frequencies}}.}
}
\details{
  Splits are those of \code{\link{split_frequencies}} with its default
  rooting; trivial splits do not count. A split absent from a run has
  frequency 0 there. The value equals what \code{sumt} prints as the
  average standard deviation of split frequencies.
}
\value{
  A number; \code{NA} when no split reaches \code{min_frequency}. A single
  run is an error.
}
\seealso{\code{\link{split_frequencies}}}
\examples{
runs <- system.file("extdata", c("mrbayes-posterior.run1.t",
                                 "mrbayes-posterior.run2.t"), package = "Palvetra")
asdsf(runs, burnin = 0.25)
}
