# Generators of malformed input for every routine family, shared by the
# suite's malformed-input test and `make fuzz`. Each draw is a list of the
# routine's arguments; a call must end in a sound result or an R error that
# names the routine (or one of the binding's own conversion messages).

binding_messages <- c("Not a matrix.", "Expecting a single value",
                      "Not compatible with requested type", "Could not convert",
                      "is not a matrix", "subscript out of bounds",
                      # the quartet consensus's own wording of its limits
                      "Need at least 4 tips for quartet consensus.",
                      "Quartet() supports at most 100 tips.",
                      "Internal error: n_bytes < 1 in pool_splits",
                      # a majority start from a tree whose rows cross
                      "Internal error: majority split is incompatible")

# A valid edge matrix of a random tree on n tips (rows in preorder), with
# some edges collapsed into multifurcations.
valid_edge <- function(n) {
  if (n < 2) return(matrix(c(2L, 1L), 1))
  rearranged_trees(n, 1, moves = 0, collapse = 0.2)[[1]]
}

edge_mutations <- list(
  zero = function(e, n) { e[sample(length(e), 1)] <- 0L; e },
  negative = function(e, n) { e[sample(length(e), 1)] <- -sample(5, 1); e },
  na = function(e, n) { e[sample(length(e), 1)] <- NA_integer_; e },
  huge = function(e, n) { e[sample(length(e), 1)] <- .Machine$integer.max; e },
  big = function(e, n) { e[sample(length(e), 1)] <- max(e) + sample(3, 1); e },
  duplicate_child = function(e, n) { r <- sample(nrow(e), 2, TRUE); e[r[1], 2] <- e[r[2], 2]; e },
  cycle = function(e, n) { inner <- unique(e[, 1]); if (length(inner) > 1) { r <- which(e[, 2] == inner[1])[1]; if (!is.na(r)) e[r, 1] <- inner[2] }; e },
  detached = function(e, n) { m <- max(e); rbind(e, c(m + 1L, m + 2L), c(m + 2L, m + 1L)) },
  reparent = function(e, n) { r <- sample(nrow(e), 1); e[r, 1] <- sample(max(e), 1); e },
  postorder = function(e, n) e[rev(seq_len(nrow(e))), , drop = FALSE],
  shuffled = function(e, n) e[sample(nrow(e)), , drop = FALSE],
  single_children = function(e, n) { m <- max(e); r <- sample(nrow(e), 1); c0 <- e[r, 2]; e[r, 2] <- m + 1L; rbind(e[seq_len(r), , drop = FALSE], c(m + 1L, c0), e[-seq_len(r), , drop = FALSE]) },
  drop_row = function(e, n) e[-sample(nrow(e), 1), , drop = FALSE],
  one_column = function(e, n) e[, 1, drop = FALSE],
  three_columns = function(e, n) cbind(e, 1L),
  no_rows = function(e, n) e[0, , drop = FALSE],
  vector = function(e, n) as.vector(e),
  character = function(e, n) { storage.mode(e) <- "character"; e },
  nan_double = function(e, n) { e <- e + 0; e[sample(length(e), 1)] <- NaN; e },
  inf_double = function(e, n) { e <- e + 0; e[sample(length(e), 1)] <- Inf; e },
  fraction = function(e, n) { e <- e + 0; e[sample(length(e), 1)] <- 2.5; e },
  null = function(e, n) NULL
)

ntip_mutations <- list(
  same = function(n) n, zero = function(n) 0L, negative = function(n) -3L,
  na = function(n) NA_integer_, smaller = function(n) max(1L, n - 1L),
  larger = function(n) n + 1L, huge = function(n) .Machine$integer.max,
  pair = function(n) c(n, n), text = function(n) "x", real = function(n) n + 0.5
)

draw_edge_input <- function() {
  n <- sample(c(1:9, 20, 70), 1)
  trees <- lapply(seq_len(sample(0:4, 1)), function(i) valid_edge(n))
  if (length(trees) && runif(1) < 0.9) {
    k <- sample(length(trees), 1)
    # a second mutation may not apply to what the first left
    for (m in sample(edge_mutations, sample(1:2, 1)))
      trees[k] <- list(tryCatch(m(trees[[k]], n), error = function(err) trees[[k]]))
  }
  nTip <- if (runif(1) < 0.7) n else sample(ntip_mutations, 1)[[1]](n)
  list(trees, nTip)
}

# Tip sets of a Newick text of tip numbers, one per inner node (the root
# included); NULL when the text is not a tree on tips 1..nTip.
newick_tip_check <- function(text, nTip) {
  tokens <- regmatches(text, gregexpr("[0-9]+|[(),]|[^0-9(),]", text))[[1]]
  if (!length(tokens) || any(!grepl("^([0-9]+|[(),])$", tokens))) return(FALSE)
  tips <- as.integer(tokens[grepl("^[0-9]", tokens)])
  depth <- cumsum(tokens == "(") - cumsum(tokens == ")")
  identical(sort(tips), seq_len(nTip)) && all(depth[-length(depth)] > 0) &&
    depth[length(depth)] == 0
}

edge_result_sound <- function(result, args, method) {
  if (!is.character(result) || length(result) != 1) return(FALSE)
  if (method == "localConsensus" && identical(result, "")) return(TRUE)
  nTip <- args[[2]]
  # R* answers fewer than three tips with its short text before any check
  if (method == "rStarConsensus" && length(nTip) == 1 && is.numeric(nTip) &&
      (is.na(nTip) || nTip < 1)) return(identical(result, "()"))
  newick_tip_check(result, nTip)
}

valid_split_list <- function(n, k) {
  lapply(seq_len(k), function(i) {
    sides <- lapply(edge_clusters(valid_edge(n), n), tip_side, nTip = n)
    raw_splits(sides, n, flip = TRUE, junk = TRUE)
  })
}

draw_split_input <- function(method) {
  n <- sample(c(1:9, 17, 64, 65), 1)
  splits <- valid_split_list(max(n, 2), sample(0:4, 1))
  if (length(splits) && runif(1) < 0.6) {
    k <- sample(length(splits), 1)
    s <- splits[[k]]
    splits[[k]] <- switch(sample(6, 1),
      s[, -1, drop = FALSE], cbind(s, rep(as.raw(255), nrow(s))), s[0, , drop = FALSE],
      { storage.mode(s) <- "integer"; s }, as.vector(s), "text")
  }
  nTip <- if (runif(1) < 0.7) n else sample(ntip_mutations, 1)[[1]](n)
  flag <- function() if (runif(1) < 0.9) runif(1) < 0.5 else sample(list(NA, c(TRUE, FALSE), "yes"), 1)[[1]]
  args <- list(splits, nTip, flag(), flag(), flag())
  if (method != "cpp_quartet_consensus")
    args <- c(args, list(if (runif(1) < 0.8) sample(0:2, 1) else sample(list(-1L, NA, 5000L), 1)[[1]]))
  if (method == "cpp_tc_profile") args <- append(args, list(sample(c(0L, 1L, -1L), 1)), 5)
  args
}

selection_sound <- function(result, args, method) {
  if (method == "cpp_tc_profile") return(is.numeric(result) && length(result) == 5)
  if (!is.list(result) || !identical(names(result), c("included", "raw_splits", "light_side")))
    return(FALSE)
  n <- args[[2]]
  sides <- raw_sides(result$raw_splits, n)[result$included]
  all(vapply(seq_along(sides), function(i) all(vapply(sides[-i], function(b)
    !any(sides[[i]] & b) || !any(!sides[[i]] & b) || !any(sides[[i]] & !b) ||
      !any(!sides[[i]] & !b), TRUE)), TRUE))
}

draw_bhv_tree <- function(n) {
  tree <- random_bhv_tree(max(n, 4))
  if (n < 4) tree$leaf <- tree$leaf[seq_len(n)]
  tree
}

bhv_mutations <- list(
  none = function(x) x,
  nan_length = function(x) { if (length(x$lengths)) x$lengths[1] <- NaN; x },
  inf_length = function(x) { if (length(x$lengths)) x$lengths[1] <- Inf; x },
  negative = function(x) { if (length(x$lengths)) x$lengths[1] <- -1; x },
  tiny = function(x) { x$lengths <- x$lengths * 1e-9; x },
  repeated = function(x) { x$membership <- rbind(x$membership, x$membership); x$lengths <- c(x$lengths, x$lengths); x },
  short_lengths = function(x) { x$lengths <- x$lengths[-1]; x },
  na_member = function(x) { if (length(x$membership)) x$membership[1] <- NA; x },
  wide = function(x) { x$membership <- cbind(x$membership, rep(1L, nrow(x$membership))); x },
  no_leaves = function(x) { x$leaf <- numeric(0); x$membership <- x$membership[, 0, drop = FALSE]; x },
  vector = function(x) { x$membership <- as.vector(x$membership); x }
)

draw_bhv_input <- function(method) {
  n <- sample(c(2:8, 30), 1)
  mutate <- function(x) tryCatch(sample(bhv_mutations, 1)[[1]](x), error = function(e) x)
  if (method == "cpp_bhv_mean") {
    trees <- lapply(seq_len(sample(0:4, 1)), function(i) mutate(draw_bhv_tree(n)))
    num <- function() sample(list(1e-3, 0, NaN, -1, Inf, NA_real_), 1, prob = c(5, 1, 1, 1, 1, 1))[[1]]
    int <- function(v) sample(list(v, 0L, -1L, NA_integer_), 1, prob = c(6, 1, 1, 1))[[1]]
    return(list(lapply(trees, `[[`, "membership"), lapply(trees, `[[`, "lengths"),
                lapply(trees, `[[`, "leaf"), int(n), int(50L), num(), int(3L)))
  }
  if (method == "cpp_bhv_distances") {
    trees <- lapply(seq_len(sample(0:4, 1)), function(i) mutate(draw_bhv_tree(n)))
    return(list(lapply(trees, `[[`, "membership"), lapply(trees, `[[`, "lengths"),
                lapply(trees, `[[`, "leaf"), sample(list(0L, 1L, -1L, 9L, NA_integer_), 1)[[1]],
                sample(list(1L, 2L, 0L, -1L), 1)[[1]], NULL))
  }
  x <- mutate(draw_bhv_tree(n)); y <- mutate(draw_bhv_tree(n))
  args <- list(x$membership, x$lengths, x$leaf, y$membership, y$lengths, y$leaf)
  if (method == "cpp_bhv_tree_at")
    args <- c(args, list(sample(list(0.5, 0, 1, -0.5, 2, NaN, Inf), 1)[[1]]))
  args
}

bhv_result_sound <- function(result, args, method) {
  if (method == "cpp_bhv_distance") return(is.numeric(result) && length(result) == 1)
  if (method == "cpp_bhv_distances") {
    k <- length(args[[1]])
    return(is.numeric(result) && length(result) %in% c(choose(k, 2), args[[4]] * (k - args[[4]])))
  }
  if (!is.list(result) || !all(c("membership", "lengths", "leaf") %in% names(result)))
    return(FALSE)
  m <- result$membership != 0
  n <- ncol(m)
  if (!nrow(m)) return(TRUE)
  rows <- lapply(seq_len(nrow(m)), function(i) m[i, ])
  all(vapply(seq_along(rows), function(i) all(vapply(rows[-i], function(b) {
    a <- rows[[i]]
    !any(a & b) || !any(!a & b) || !any(a & !b) || !any(!a & !b)
  }, TRUE)), TRUE))
}

# Ape trees for the exported functions: two to four labelled trees with
# edge lengths on the same tips, one of them (or the list) broken in the
# ways users and other packages break phylo objects, including the edge
# mutations above.
phylo_mutations <- c(
  lapply(edge_mutations, function(m) function(tr) { tr$edge <- m(tr$edge, length(tr$tip.label)); tr }),
  list(
    na_label = function(tr) { tr$tip.label[1] <- NA; tr },
    duplicate_label = function(tr) { tr$tip.label[2] <- tr$tip.label[1]; tr },
    other_label = function(tr) { tr$tip.label[1] <- "zz"; tr },
    fewer_labels = function(tr) { tr$tip.label <- tr$tip.label[-1]; tr },
    more_labels = function(tr) { tr$tip.label <- c(tr$tip.label, "extra"); tr },
    numeric_labels = function(tr) { tr$tip.label <- seq_along(tr$tip.label); tr },
    no_labels = function(tr) { tr$tip.label <- NULL; tr },
    latin1_labels = function(tr) { tr$tip.label <- iconv(paste0(tr$tip.label, "\u00e9"), "UTF-8", "latin1"); tr },
    huge_lengths = function(tr) { tr$edge.length <- tr$edge.length * 1e300; tr },
    nan_length = function(tr) { tr$edge.length[1] <- NaN; tr },
    negative_length = function(tr) { tr$edge.length[1] <- -1; tr },
    short_lengths = function(tr) { tr$edge.length <- tr$edge.length[-1]; tr },
    no_lengths = function(tr) { tr$edge.length <- NULL; tr },
    root_edge = function(tr) { tr$root.edge <- sample(list(NA, NaN, Inf, -1, 0.5, "a"), 1)[[1]]; tr },
    not_phylo = function(tr) unclass(tr),
    text = function(tr) "tree",
    no_nnode = function(tr) { tr$Nnode <- NULL; tr }))

exported_functions <- c("greedy_consensus", "loose_consensus", "majority_plus_consensus",
                        "frequency_difference_consensus", "adams_consensus",
                        "rstar_consensus", "local_consensus", "quartet_consensus",
                        "transfer_consensus", "bhv_distance", "bhv_geodesic", "bhv_mean",
                        "split_frequencies", "asdsf", "majority_consensus", "annotate_tree",
                        "mcc_tree", "transfer_support", "split_support")

draw_phylo_input <- function(method) {
  n <- sample(c(2:9, 20), 1)
  trees <- lapply(seq_len(sample(2:4, 1)), function(i) {
    tr <- ape::rtree(n, tip.label = paste0("t", seq_len(n)))
    tr$tip.label <- sample(tr$tip.label)
    if (n > 2 && runif(1) < 0.3) tr <- ape::unroot(tr)
    tr
  })
  if (runif(1) < 0.9) {
    k <- sample(length(trees), 1)
    for (m in sample(phylo_mutations, sample(1:2, 1)))
      trees[k] <- list(tryCatch(m(trees[[k]]), error = function(err) trees[[k]]))
  }
  if (runif(1) < 0.2) {
    class(trees) <- "multiPhylo"
    trees <- tryCatch(ape::.compressTipLabel(trees), error = function(e) trees)
    if (runif(1) < 0.3 && !is.null(attr(trees, "TipLabel")))
      attr(trees, "TipLabel") <- sample(list(attr(trees, "TipLabel")[-1],
                                             c(attr(trees, "TipLabel"), "x"), NULL), 1)[[1]]
  }
  rooted <- sample(list(NULL, TRUE, FALSE), 1)[[1]]
  switch(method,
    bhv_distance = if (runif(1) < 0.5) list(trees[[1]], trees[[2]], rooted = isTRUE(rooted))
                   else list(trees, rooted = isTRUE(rooted), threads = sample(1:2, 1)),
    bhv_geodesic = list(trees[[1]], trees[[2]], t = runif(1), rooted = isTRUE(rooted)),
    bhv_mean = list(trees, max_iter = 30L, rooted = isTRUE(rooted)),
    quartet_consensus = list(trees, start = sample(c("empty", "majority", "greedy"), 1)),
    transfer_consensus = list(trees, threads = sample(list(1L, 2L, Inf, -1), 1, prob = c(4, 4, 1, 1))[[1]]),
    local_consensus = list(trees, min_nodes = runif(1) < 0.5, rooted = rooted),
    asdsf = list(list(one = structure(trees, class = "multiPhylo"),
                      two = structure(trees, class = "multiPhylo"))),
    annotate_tree = list(trees[[1]], trees, rooted = rooted),
    mcc_tree = list(trees, heights = sample(c("ca", "mean", "median", "keep"), 1)),
    # the reference is one of the trees, broken or not
    transfer_support = list(trees[[1]], trees,
                            threads = sample(list(1L, 2L, Inf, -1), 1, prob = c(4, 4, 1, 1))[[1]]),
    split_support = list(trees[[1]], trees),
    list(trees, rooted = rooted))
}

# A phylo on the input's tips with support in [0, 1], or a distance.
phylo_result_sound <- function(result, args, method) {
  if (method == "bhv_distance")
    return(is.numeric(result) && all(is.finite(result) & result >= 0))
  if (method == "asdsf") return(is.numeric(result) && length(result) == 1L)
  if (method == "split_frequencies")
    return(is.data.frame(result) && all(result$frequency > 0 & result$frequency <= 1))
  if (!inherits(result, "phylo")) return(FALSE)
  n <- length(result$tip.label)
  e <- result$edge
  tips <- e[, 2][e[, 2] <= n]
  sound <- n >= 2 && identical(sort(tips), seq_len(n)) && !anyDuplicated(e[, 2]) &&
    all(e[, 1] > n)
  if (startsWith(method, "bhv_")) return(sound && all(is.finite(result$edge.length)))
  support <- result$node.label
  # the supports of a reference's edges are NA at its root and where an
  # edge has no value
  if (endsWith(method, "_support")) support <- support[!is.na(support)]
  sound && length(result$node.label) == result$Nnode &&
    isTRUE(all(support >= 0 & support <= 1))
}

# Routine families: the routines, how to draw their input and how to judge
# a result. Routines not built into this library are left out; the
# exported functions are called by name, the routines through .Call.
malformed_families <- function() {
  families <- list(
    edge = list(routines = c("greedyConsensusCpp", "looseConsensusCpp",
                             "majorityPlusConsensusCpp", "frequencyConsensusCpp",
                             "adamsConsensusCpp", "rStarConsensus", "localConsensus"),
                draw = function(method) {
                  args <- draw_edge_input()
                  if (method == "localConsensus") c(args, list(runif(1) < 0.5)) else args
                },
                sound = edge_result_sound),
    split = list(routines = c("cpp_transfer_consensus", "cpp_tc_profile",
                              "cpp_quartet_consensus"),
                 draw = draw_split_input, sound = selection_sound),
    bhv = list(routines = c("cpp_bhv_distance", "cpp_bhv_tree_at", "cpp_bhv_mean",
                            "cpp_bhv_distances"),
               draw = draw_bhv_input, sound = bhv_result_sound),
    exported = list(routines = exported_functions, draw = draw_phylo_input,
                    sound = phylo_result_sound, exported = TRUE))
  registered <- function(r) {
    !inherits(try(getNativeSymbolInfo(paste0("_Palvetra_", r), "Palvetra"), silent = TRUE),
              "try-error")
  }
  lapply(families, function(f) {
    if (!isTRUE(f$exported)) f$routines <- Filter(registered, f$routines)
    f
  })
}

# One call: NULL when it ended soundly, else a description of the fault.
judge_malformed_call <- function(family, method, args) {
  exported <- isTRUE(family$exported)
  run <- if (exported) function() do.call(method, args)
         else function() do.call(call_palvetra, c(list(method), args))
  result <- tryCatch(run(),
                     error = function(e) structure(conditionMessage(e), class = "failure"),
                     warning = function(w) structure(conditionMessage(w), class = "failure"))
  if (inherits(result, "failure")) {
    # an exported function names itself, in its errors and its warnings
    if (startsWith(result, paste0(method, ":"))) return(NULL)
    if (!exported && (any(startsWith(result, binding_messages)) ||
                      grepl("NAs introduced by coercion", result, fixed = TRUE)))
      return(NULL)
    return(paste("unclear error:", result))
  }
  if (!family$sound(result, args, method)) return("unsound result")
  NULL
}
