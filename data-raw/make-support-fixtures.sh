#!/bin/sh
# Writes the support fixtures in tests/testthat/fixtures/support-*: an ML
# tree with its bootstrap trees from Debian's raxml, which are also the
# package's example (inst/extdata/raxml-ml.tre, raxml-bootstrap.tre), and
# RAxML's own bipartition labels, the same from Debian's iqtree with its transfer
# bootstrap expectation, small random tree sets, and what
# phangorn::transferBootstrap and ape::prop.clades give on all of them.
# The alignment (40 taxa, 300 sites) is simulated along a random tree by
# phangorn::simSeq. Run once by hand from the checkout (needs raxml, iqtree,
# r-cran-phangorn):
#   sh data-raw/make-support-fixtures.sh
# The tests only read the files it leaves; they never run the programs.
set -eu
top=$(pwd)
out=$top/tests/testthat/fixtures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

Rscript - <<'R'
suppressMessages(library(phangorn))
set.seed(23)
tree <- rtree(40, rooted = FALSE, tip.label = sprintf("taxon%02d", 1:40))
tree$edge.length <- tree$edge.length * 0.15
write.phyDat(simSeq(tree, l = 300, type = "DNA"), "aln.phy", format = "phylip")
R

# RAxML (two threads: its wrapper starts one per core, which spins on so
# small an alignment): the best tree, 100 bootstrap trees, and the best tree
# labelled with the bootstrap proportions of its splits.
raxmlHPC-PTHREADS-SSE3 -T 2 -m GTRCAT -V -p 7 -s aln.phy -n ml > raxml.log 2>&1
raxmlHPC-PTHREADS-SSE3 -T 2 -m GTRCAT -V -p 7 -b 7 -N 100 -s aln.phy -n boot >> raxml.log 2>&1
raxmlHPC-PTHREADS-SSE3 -T 2 -m GTRCAT -V -f b -t RAxML_bestTree.ml -z RAxML_bootstrap.boot -n sup >> raxml.log 2>&1
cp RAxML_bestTree.ml "$top/inst/extdata/raxml-ml.tre"
cp RAxML_bootstrap.boot "$top/inst/extdata/raxml-bootstrap.tre"
cp RAxML_bipartitions.sup "$out/support-raxml-bipartitions.tre"

# IQ-TREE: 30 standard bootstrap trees, and the ML tree labelled with the
# transfer bootstrap expectation of its splits (six decimals).
iqtree2 -s aln.phy -m JC -b 30 --tbe -seed 7 -nt 2 --prefix iq > iq.log 2>&1
cp iq.boottrees "$out/support-iqtree-bootstrap.tre"
cp iq.tbe.tree "$out/support-iqtree-tbe.tre"

OUT="$out" EXTDATA="$top/inst/extdata" Rscript - <<'R'
suppressMessages(library(phangorn))
out <- Sys.getenv("OUT")
extdata <- Sys.getenv("EXTDATA")
set.seed(29)
# Random sets: a reference and bootstrap trees on the same tips, some of
# them with multifurcations; the last two sets are a few NNIs from their
# reference, as bootstrap trees are.
collapse <- function(tree, share) {
  inner <- which(tree$edge[, 2] > length(tree$tip.label))
  tree$edge.length <- rep(1, nrow(tree$edge))
  tree$edge.length[inner[runif(length(inner)) < share]] <- 0
  di2multi(tree)
}
sets <- list()
for (n in c(7, 12, 25, 40)) {
  labels <- paste0("t", seq_len(n))
  sets[[length(sets) + 1]] <- c(list(collapse(rtree(n, rooted = FALSE, tip.label = labels), 0.2)),
    lapply(1:10, function(i) collapse(rtree(n, rooted = FALSE, tip.label = sample(labels)), 0.3)))
}
for (n in c(30, 60)) {
  reference <- rtree(n, rooted = FALSE, tip.label = paste0("t", seq_len(n)))
  moved <- rNNI(reference, moves = sample(1:5, 20, replace = TRUE), n = 20)
  sets[[length(sets) + 1]] <- c(list(reference), lapply(seq_along(moved), function(i) moved[[i]]))
}
trees <- unlist(lapply(sets, function(s) lapply(s, function(tr) { tr$edge.length <- NULL; tr })),
                recursive = FALSE)
names(trees) <- unlist(lapply(seq_along(sets), function(k)
  paste0("set", k, "_", c("reference", paste0("tree", seq_len(length(sets[[k]]) - 1))))))
class(trees) <- "multiPhylo"
cat(paste0(names(trees), " ", sapply(trees, write.tree)), file = file.path(out, "support-random-sets.txt"),
    sep = "\n")

# phangorn's transfer bootstrap (percent) and ape's split counts on every
# node of each reference, the root included.
values <- function(name, reference, boot) {
  data.frame(set = name, node = seq_len(reference$Nnode),
             phangorn_tbe = as.numeric(transferBootstrap(reference, boot)$node.label),
             prop_clades = prop.clades(reference, boot, rooted = FALSE))
}
rows <- lapply(seq_along(sets), function(k) {
  boot <- sets[[k]][-1]
  class(boot) <- "multiPhylo"
  values(paste0("set", k), sets[[k]][[1]], boot)
})
rows[[length(rows) + 1]] <- values("raxml", read.tree(file.path(extdata, "raxml-ml.tre")),
                                   read.tree(file.path(extdata, "raxml-bootstrap.tre")))
rows[[length(rows) + 1]] <- values("raxml-bipartitions",
                                   read.tree(file.path(out, "support-raxml-bipartitions.tre")),
                                   read.tree(file.path(extdata, "raxml-bootstrap.tre")))
rows[[length(rows) + 1]] <- values("iqtree", read.tree(file.path(out, "support-iqtree-tbe.tre")),
                                   read.tree(file.path(out, "support-iqtree-bootstrap.tre")))
write.csv(do.call(rbind, rows), file.path(out, "support-peer-values.csv"), row.names = FALSE)
R
ls -l "$out"/support-*
