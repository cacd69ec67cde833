#!/bin/sh
# Writes the posterior-summary fixtures in tests/testthat/fixtures/ with the
# programs users compare against (Debian's mrbayes, beast2-mcmc and
# r-cran-phangorn):
#  - a two-run MrBayes analysis of a small alignment simulated here (14
#    taxa, 120 sites, JC on a coalescent tree), whose runs are the
#    package's example posterior (inst/extdata/mrbayes-posterior.run{1,2}.t),
#    and sumt's summaries of it with a burn-in of 25 %: .tstat, .parts,
#    .vstat (every split: minpartfreq = 0), .con.tre, and the average
#    standard deviation of split frequencies it prints (minpartfreq = 0.10)
#    in mrbayes-posterior.asdsf;
#  - treeannotator-sample.trees: 200 coalescent trees of 10 tips written as
#    BEAST writes its tree logs (NEXUS, TRANSLATE), and TreeAnnotator's MCC
#    trees of it with a burn-in of 10 % and -heights ca, mean, median and
#    keep (treeannotator-{ca,mean,median,keep}.tree), and the tree that
#    phangorn's maxCladeCred picks (treeannotator-sample.phangorn).
# Run by hand from the checkout (make bench-deps installs the programs):
#   sh data-raw/make-posterior-fixtures.sh
# The tests only read the files it leaves; they never run the programs.
set -eu
top=$(pwd)
out=$top/tests/testthat/fixtures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

Rscript - <<'R'
set.seed(22)
n <- 14; sites <- 120
tree <- ape::rcoal(n, tip.label = sprintf("taxon%02d", 1:n))
tree$edge.length <- tree$edge.length * 0.05
tree <- ape::reorder.phylo(tree, "cladewise")
bases <- c("A", "C", "G", "T")
seqs <- matrix("", n + tree$Nnode, sites)
seqs[n + 1, ] <- sample(bases, sites, TRUE)
for (r in seq_len(nrow(tree$edge))) {
  p <- tree$edge[r, 1]; c <- tree$edge[r, 2]
  change <- runif(sites) < 0.75 * (1 - exp(-4 / 3 * tree$edge.length[r]))
  s <- seqs[p, ]; s[change] <- sample(bases, sum(change), TRUE)
  seqs[c, ] <- s
}
writeLines(c("#NEXUS", "begin data;",
             sprintf("dimensions ntax=%d nchar=%d;", n, sites),
             "format datatype=dna;", "matrix",
             sprintf("%s %s", tree$tip.label, apply(seqs[1:n, ], 1, paste, collapse = "")),
             ";", "end;"), "aln.nex")

# A diffuse rooted sample: independent coalescent trees, as a BEAST log.
trees <- lapply(1:200, function(i) ape::rcoal(10, tip.label = paste0("t", 1:10)))
newick <- vapply(trees, function(tr) {
  tr$tip.label <- as.character(match(tr$tip.label, paste0("t", 1:10)))
  ape::write.tree(tr, digits = 10)
}, "")
writeLines(c("#NEXUS", "", "Begin taxa;", "\tDimensions ntax=10;", "\t\tTaxlabels",
             paste0("\t\t\tt", 1:10), "\t\t\t;", "End;", "Begin trees;", "\tTranslate",
             paste0("\t\t   ", 1:10, " t", 1:10, c(rep(",", 9), "")), ";",
             sprintf("tree STATE_%d = %s", (seq_along(newick) - 1) * 1000, newick),
             "End;"), "coalescent.trees")
R

cat > run.nex <<'MB'
#NEXUS
begin mrbayes;
  set autoclose=yes nowarn=yes seed=22 swapseed=22;
  execute aln.nex;
  lset nst=1 rates=equal;
  mcmc ngen=40000 samplefreq=200 nchains=2 nruns=2 printfreq=40000 diagnfreq=5000 filename=mb;
  sumt filename=mb relburnin=yes burninfrac=0.25 outputname=mb;
  sumt filename=mb relburnin=yes burninfrac=0.25 minpartfreq=0.0 outputname=all;
  quit;
end;
MB
mb run.nex > mb.log 2>&1
cp mb.run1.t "$top/inst/extdata/mrbayes-posterior.run1.t"
cp mb.run2.t "$top/inst/extdata/mrbayes-posterior.run2.t"
for ext in tstat parts vstat; do cp "all.$ext" "$out/mrbayes-posterior.$ext"; done
cp mb.con.tre "$out/mrbayes-posterior.con.tre"
grep -m1 "Average standard deviation of split frequencies = " mb.log |
  sed 's/.*= *//' > "$out/mrbayes-posterior.asdsf"

cp coalescent.trees "$out/treeannotator-sample.trees"
for h in ca mean median keep; do
  treeannotator2 -burnin 10 -heights $h coalescent.trees "ta-$h.tree" > "ta-$h.log" 2>&1
  cp "ta-$h.tree" "$out/treeannotator-$h.tree"
done

# phangorn's pick on the same trees after the same burn-in: its position
# among the 180 trees kept.
Rscript -e 'trees <- ape::read.nexus("coalescent.trees")[-(1:20)]
  writeLines(as.character(which.max(phangorn::maxCladeCred(trees, tree = FALSE))),
             "phangorn-mcc.txt")'
cp phangorn-mcc.txt "$out/treeannotator-sample.phangorn"
ls -l "$out"
