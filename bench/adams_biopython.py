"""Times Biopython's Adams consensus on the trees of a Newick file.

Usage: adams_biopython.py TREES.nwk [REPEATS]
Parses every tree first, then prints the median seconds of REPEATS calls of
Bio.Phylo.Consensus.adam_consensus on the whole list.
"""
import statistics
import sys
import time

from Bio import Phylo
from Bio.Phylo.Consensus import adam_consensus


def main():
    path = sys.argv[1]
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    trees = list(Phylo.parse(path, "newick"))
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        adam_consensus(trees)
        times.append(time.perf_counter() - start)
    print(f"{statistics.median(times):.6f}")


if __name__ == "__main__":
    main()
