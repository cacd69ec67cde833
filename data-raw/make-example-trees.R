# Writes inst/extdata/example-trees.nwk: 100 rooted trees on 30 labelled
# tips (sp01 ... sp30) as Newick, each a copy of one random base tree changed
# by up to three random subtree moves, as a bootstrap sample might look.
# Run from the checkout: Rscript data-raw/make-example-trees.R
set.seed(30)
nTip <- 30L

# Parent vector (0 for the root) of a random binary tree on tips 1..nTip.
random_parents <- function(n) {
  par <- integer(2 * n - 1)
  pool <- seq_len(n)
  for (inner in n + seq_len(n - 1)) {
    pick <- sample(length(pool), 2)
    par[pool[pick]] <- inner
    pool <- c(pool[-pick], inner)
  }
  par
}

subtree <- function(par, v) {
  out <- v
  repeat {
    more <- setdiff(which(par %in% out), out)
    if (!length(more)) return(out)
    out <- c(out, more)
  }
}

# Prunes a random subtree and regrafts it on a random edge.
move_subtree <- function(par) {
  v <- sample(which(!is.na(par) & par != 0L), 1)
  p <- par[v]
  par[v] <- NA
  rest <- which(par == p)
  if (length(rest) == 1) { par[rest] <- par[p]; par[p] <- NA }
  par[v] <- 0L
  inside <- subtree(par, v)
  par[v] <- NA
  targets <- setdiff(which(!is.na(par)), inside)
  w <- targets[sample.int(length(targets), 1)]
  q <- length(par) + 1L
  par[q] <- par[w]; par[w] <- q; par[v] <- q
  par
}

# Edge matrix in preorder, inner nodes renumbered from nTip + 1.
edge_matrix <- function(par, n) {
  number <- c(seq_len(n), integer(length(par) - n))
  kids <- split(seq_along(par), factor(par, levels = seq_along(par)))
  rows <- NULL
  nextInner <- n
  stack <- which(par == 0L)
  while (length(stack)) {
    v <- stack[length(stack)]; stack <- stack[-length(stack)]
    if (v > n) { nextInner <- nextInner + 1L; number[v] <- nextInner }
    if (par[v] != 0L) rows <- rbind(rows, c(number[par[v]], number[v]))
    stack <- c(stack, rev(kids[[v]]))
  }
  unname(rows)
}

base <- random_parents(nTip)
trees <- lapply(1:100, function(i) {
  par <- base
  for (k in seq_len(sample(0:3, 1))) par <- move_subtree(par)
  edge_matrix(par, nTip)
})
labels <- sprintf("sp%02d", seq_len(nTip))
phylos <- lapply(trees, function(edge) {
  structure(list(edge = edge, tip.label = labels, Nnode = nrow(edge) - nTip + 1L),
            class = "phylo", order = "cladewise")
})
class(phylos) <- "multiPhylo"
ape::write.tree(phylos, "inst/extdata/example-trees.nwk")
