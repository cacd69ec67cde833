\name{frequency_difference_consensus}
\alias{frequency_difference_consensus}
\title{Frequency difference consensus tree}
\description{
  The frequency difference consensus holds every cluster that occurs in
  more input trees than each cluster incompatible with it. It contains the
  majority-rule consensus and keeps clusters that lack a majority but are
  better supported than any alternative. The method is due to Goloboff,
  Farris, Källersjö, Oxelman, Ramírez and Szumik (2003).
}
\usage{
frequency_difference_consensus(trees, rooted = NULL)
}
\arguments{
  \item{trees}{the input trees: a \code{multiPhylo}, a list of \code{phylo}
    objects, or what \code{\link[ape]{read.tree}} or
    \code{\link[ape]{read.nexus}} return for several trees, or the name of
    a Newick or NEXUS file, read with \code{\link{read_trees}}. Every tree must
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
}
\value{
  A \code{phylo} with the input's tip labels, in the first tree's order,
  and no branch lengths. \code{node.label} holds, for each internal node,
  the proportion of the input trees that contain its cluster (with
  \code{rooted = FALSE}: its split); the root's value is 1.
}
\references{
  Goloboff, P. A., Farris, J. S., Källersjö, M., Oxelman, B.,
  Ramírez, M. J. and Szumik, C. A. (2003). Improvements to resampling
  measures of group support. \emph{Cladistics} 19(4), 324--332.
}
\seealso{
  \code{\link[ape]{consensus}} for the strict and majority-rule consensus.
}
\examples{
trees <- ape::read.tree(text = c("((a,b),(c,(d,e)));", "((b,a),(e,(c,d)));",
                                 "((a,c),(b,(d,e)));"))
ape::write.tree(frequency_difference_consensus(trees))
}
