#!/bin/sh
# Writes the tree files in tests/testthat/fixtures/ with the programs users
# run (Debian's mrbayes, beast2-mcmc with beast2-mcmc-examples, raxml and
# iqtree), from short runs on one tiny alignment (BEAST on its own example).
# Run once by hand from the checkout:
#   sh data-raw/make-reader-fixtures.sh
# The tests only read the files it leaves; they never run the programs.
set -eu
out=$(pwd)/tests/testthat/fixtures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Eight primates, 60 sites.
cat > aln.phy <<'ALN'
8 60
Homo       ACGTACGTTAGCCTAGGATCAATCGGACTTGACCATGGTACGATCGATTAGCCATGCAAT
Pan        ACGTACGTTAGCCTAGGATCAATCGGACTTGACCATGGTACGATCGTTTAGCCATGCAAT
Gorilla    ACGTACGATAGCCTAGGATCAATCGCACTTGACCATGGTACGTTCGATTAGCCATGCAAT
Pongo      ACGTTCGATAGCCTCGGATCAATCGCACTTGACGATGGTACGTTCGATTAGCGATGCAAT
Hylobates  ACGTTCGATAGCATCGGATCATTCGCACTTGACGATGGTACGTTCGATTAGCGATGCTAT
Macaca     ACCTTCGATAGCATCGGTTCATTCGCACATGACGATGCTACGTTCGATAAGCGATGCTAT
Papio      ACCTTCGATAGCATCGGTTCATTCGCACATGACGATGCTACGTTCGTTAAGCGATGCTAT
Colobus    ACCTTGGATAGCATCGGTTGATTCGCACATGACGATGCTTCGTTCGTTAAGCGATCCTAT
ALN

# MrBayes: a NEXUS sample with a TRANSLATE table, and its consensus with
# [&prob=...] annotations.
awk 'NR == 1 { print "#NEXUS\nbegin data;\ndimensions ntax=" $1 " nchar=" $2 ";\nformat datatype=dna;\nmatrix"; next }
     { print } END { print ";\nend;" }' aln.phy > aln.nex
cat > run.nex <<'MB'
#NEXUS
begin mrbayes;
  set autoclose=yes nowarn=yes seed=7 swapseed=7;
  execute aln.nex;
  lset nst=1 rates=equal;
  mcmc ngen=4000 samplefreq=500 nchains=1 nruns=1 printfreq=4000 diagnfreq=4000 filename=mb;
  sumt burnin=2;
  quit;
end;
MB
mb run.nex > mb.log 2>&1
cp mb.t "$out/mrbayes-sample.t"
cp mb.con.tre "$out/mrbayes-consensus.con.tre"

# BEAST 2: a tree log with [&rate=...] annotations and TreeAnnotator's
# summary tree with its [&height_95%_HPD={...},...] comments. The relaxed
# clock example of beast2-mcmc-examples, its chain shortened to 5,000 steps.
zcat /usr/share/doc/beast2-mcmc/examples/testRelaxedClock.xml.gz |
  sed -e 's/chainLength="1000000"/chainLength="5000"/' > beast.xml
beast2-mcmc -seed 7 -overwrite beast.xml > beast.log 2>&1
cp 'test.(time).7.trees' "$out/beast-sample.trees"
treeannotator2 -burnin 20 'test.(time).7.trees' beast-mcc.tree > ta.log 2>&1
cp beast-mcc.tree "$out/beast-summary.tree"

# RAxML (two threads: its wrapper starts one per core, which spins on so
# small an alignment): bootstrap trees (Newick, one per line) and the best
# tree with support values as node labels.
raxmlHPC-PTHREADS-SSE3 -T 2 -m GTRCAT -V -p 7 -b 7 -N 3 -s aln.phy -n boot > raxml.log 2>&1
raxmlHPC-PTHREADS-SSE3 -T 2 -m GTRCAT -V -p 7 -s aln.phy -n best >> raxml.log 2>&1
raxmlHPC-PTHREADS-SSE3 -T 2 -m GTRCAT -V -f b -t RAxML_bestTree.best -z RAxML_bootstrap.boot -n sup >> raxml.log 2>&1
cp RAxML_bootstrap.boot "$out/raxml-bootstrap.tre"
cp RAxML_bipartitions.sup "$out/raxml-bipartitions.tre"

# IQ-TREE: standard bootstrap trees with lengths, and the ML tree with
# SH-aLRT/bootstrap labels such as 87.3/90.
iqtree2 -s aln.phy -m JC -b 3 -alrt 1000 --wbtl -seed 7 -nt 1 --prefix iq > iq.log 2>&1
cp iq.boottrees "$out/iqtree-bootstrap.boottrees"
cp iq.treefile "$out/iqtree-ml.treefile"
ls -l "$out"
