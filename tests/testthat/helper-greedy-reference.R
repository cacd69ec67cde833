# The greedy consensus written from its definition, to check the native one.

# Ascending order of 60-tip words, word 0 first: each word is written as 60
# binary digits from bit 59 down, so text order is numeric order.
bitset_text <- function(tips, nTip) {
  nWords <- (nTip + 59) %/% 60
  bits <- matrix("0", 60, nWords)
  bits[tips] <- "1"  # column-major: tip t is bit (t-1) %% 60 of word (t-1) %/% 60
  paste(apply(bits[60:1, , drop = FALSE], 2, paste, collapse = ""), collapse = "")
}

# Greedy consensus: clusters by decreasing frequency, ties in ascending word
# order, each kept when compatible with all kept before it.
reference_greedy <- function(edges, nTip) {
  all <- unlist(lapply(edges, function(e) {
    vapply(Filter(function(x) length(x) >= 2 && length(x) < nTip,
                  edge_clusters(e, nTip)), cluster_key, "")
  }))
  if (!length(all)) return(character(0))
  freq <- table(all)
  keys <- names(freq)
  tips <- lapply(keys, key_tips)
  text <- vapply(tips, bitset_text, "", nTip = nTip)
  tried <- order(-as.vector(freq), text, method = "radix")
  kept <- list()
  for (i in tried) {
    if (all(vapply(kept, compatible, TRUE, b = tips[[i]]))) kept[[length(kept) + 1]] <- tips[[i]]
  }
  sort(vapply(kept, cluster_key, ""))
}

# Newick text of a random rooted binary tree on the given tip numbers.
random_newick <- function(tips) {
  parts <- as.character(tips)
  while (length(parts) > 1) {
    pick <- sample(length(parts), 2)
    parts <- c(parts[-pick], paste0("(", parts[pick[1]], ",", parts[pick[2]], ")"))
  }
  parts
}

# The same tree with its rows in a random order, a row leaving the root
# still first (the root is the parent of row 1).
shuffle_rows <- function(edge) {
  rows <- sample(nrow(edge))
  first <- rows[edge[rows, 1] == edge[1, 1]][1]
  edge[c(first, setdiff(rows, first)), , drop = FALSE]
}
