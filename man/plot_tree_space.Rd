\name{plot_tree_space}
\alias{plot_tree_space}
\title{Trees Placed in the Plane by Their Distances}
\description{
  Places the trees of a sample in the plane by classical multidimensional
  scaling (\code{\link[stats]{cmdscale}}) of their
  Billera-Holmes-Vogtmann or Robinson-Foulds distances, coloured by run or
  by \code{groups}, with the share of the variance each axis shows. Runs
  that sample the same posterior overlap; a run stuck in its own region
  stands apart.
}
\usage{
plot_tree_space(trees, groups = NULL, method = c("bhv", "rf"),
                burnin = 0, threads = 1L)
}
\arguments{
  \item{trees}{the trees: a \code{multiPhylo} or list of \code{phylo}, a
    tree file name, several file names (a run each) or a list of
    \code{multiPhylo} (a run each). BHV distances need edge lengths.}
  \item{groups}{\code{NULL} to colour the trees by run, or one value per
    tree (after the burn-in) to colour them by.}
  \item{method}{\code{"bhv"}: the geodesic distances of
    \code{\link{bhv_distance}} (unrooted); \code{"rf"}: the Robinson-Foulds
    distances, the number of splits one tree holds and the other lacks.}
  \item{burnin}{a count of trees (1 or more) or a fraction in [0, 1)
    dropped from the start of each run.}
  \item{threads}{threads for the BHV distances, as in
    \code{\link{bhv_distance}}.}
}
\value{
  Invisibly, a list with \code{points} (a matrix, a row per tree),
  \code{variance} (the share of the variance on each of the two axes, out
  of the positive eigenvalues), \code{groups} (a factor) and
  \code{distances} (the \code{dist} object that was scaled).
}
\seealso{\code{\link{bhv_distance}}, \code{\link{plot_split_frequencies}}}
\examples{
runs <- system.file("extdata", c("mrbayes-posterior.run1.t",
                                 "mrbayes-posterior.run2.t"),
                    package = "Palvetra")
space <- plot_tree_space(runs, burnin = 0.5)
round(space$variance, 3)
plot_tree_space(runs, burnin = 0.5, method = "rf")
}
