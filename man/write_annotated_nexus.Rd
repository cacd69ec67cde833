\name{write_annotated_nexus}
\alias{write_annotated_nexus}
\title{Write an annotated tree as TreeAnnotator does}
\description{
  Writes a tree from \code{\link{mcc_tree}} or \code{\link{annotate_tree}}
  to a NEXUS file with a TRANSLATE table and, for each node, TreeAnnotator's
  annotation keys, which FigTree, treeio and \code{\link{read_trees}} read.
}
\usage{
write_annotated_nexus(tree, file)
}
\arguments{
  \item{tree}{a \code{phylo}, with \code{annotations} as
    \code{\link{annotate_tree}} gives them (otherwise its node labels are
    written as \code{posterior}).}
  \item{file}{the file to write.}
}
\details{
  Each node carries \code{[&posterior=...,height=...,height_median=...,
  height_95\%_HPD=\{low,high\},length=...,length_median=...,
  length_95\%_HPD=\{low,high\}]} with the keys it has values for;
  \code{height} is the common-ancestor height for a tree from
  \code{mcc_tree(heights = "ca")} and the mean height otherwise. Labels that
  are not plain words are quoted, with quotes doubled. Numbers have 15
  significant digits.
}
\value{\code{file}, invisibly.}
\seealso{\code{\link{mcc_tree}}, \code{\link{read_trees}}}
\examples{
runs <- system.file("extdata", c("mrbayes-posterior.run1.t",
                                 "mrbayes-posterior.run2.t"), package = "Palvetra")
tree <- annotate_tree(majority_consensus(runs), runs, burnin = 0.25)
file <- tempfile(fileext = ".tree")
write_annotated_nexus(tree, file)
read_trees(file)
}
