# Posterior summaries of tree samples: split frequencies per run, their
# average standard deviation, the majority-rule menu, annotated trees and
# the maximum clade credibility tree. Each is one reading of the native
# clade table of the sample (src/clades/).

# The runs of a sample, each a list of phylo with its burn-in dropped:
# several file names (a run each), a list of multiPhylo (a run each), or
# anything the consensus functions take (one run). `burnin` is a count of
# trees (1 or more) or a fraction in [0, 1) of each run, rounded down.
sample_runs <- function(trees, burnin, caller) {
  if (!is.numeric(burnin) || length(burnin) != 1L || is.na(burnin) || burnin < 0 ||
      (burnin >= 1 && burnin != floor(burnin)) || is.infinite(burnin))
    stop(caller, ": burnin must be a count of trees (1 or more) or a fraction ",
         "in [0, 1)", call. = FALSE)
  if (is.character(trees)) {
    if (!length(trees) || anyNA(trees))
      stop(caller, ": give the tree files as paths", call. = FALSE)
    names <- basename(trees)
    runs <- lapply(trees, read_trees)
  } else if (is.list(trees) && !inherits(trees, "multiPhylo") && length(trees) &&
             all(vapply(trees, inherits, NA, "multiPhylo"))) {
    names <- names(trees)
    runs <- trees
  } else {
    names <- NULL
    runs <- list(trees)
  }
  if (is.null(names) || any(!nzchar(names)) || anyDuplicated(names))
    names <- paste0("run", seq_along(runs))
  runs <- lapply(runs, as_phylo_list, caller)
  for (r in seq_along(runs)) {
    n <- length(runs[[r]])
    drop <- if (burnin < 1) floor(burnin * n) else burnin
    if (drop >= n)
      stop(caller, ": the burn-in of ", drop, " tree(s) leaves none of the ", n,
           " tree(s) of run ", names[r], call. = FALSE)
    if (drop > 0) runs[[r]] <- runs[[r]][-seq_len(drop)]
  }
  list(runs = runs, names = names)
}

# The sample as the clade routines read it: edge matrices with tips
# numbered in the first tree's label order (rows in any order; the native
# check collapses single-child nodes and sums their lengths), their edge
# lengths when every tree has them, and each tree's run.
clade_input <- function(sample, caller, rooted = NULL) {
  trees <- unlist(sample$runs, recursive = FALSE)
  run <- rep.int(seq_along(sample$runs), lengths(sample$runs))
  matched <- match_tip_labels(trees, caller)
  trees <- matched$trees
  n <- length(matched$labels)
  if (n < 2L)
    stop(caller, ": the trees need at least two tips", call. = FALSE)
  edges <- lapply(trees, `[[`, "edge")
  if (is.null(rooted)) {
    rooted <- all_rooted(trees)
  } else if (!is.logical(rooted) || length(rooted) != 1L || is.na(rooted)) {
    stop(caller, ": rooted must be TRUE, FALSE or NULL", call. = FALSE)
  }
  if (identical(rooted, FALSE) && n < 3L)
    stop(caller, ": splits need at least three tips", call. = FALSE)
  edge_lengths <- lapply(trees, `[[`, "edge.length")
  usable <- !vapply(edge_lengths, is.null, NA)
  if (all(usable) && anyNA(edge_lengths, recursive = TRUE))
    usable <- vapply(edge_lengths, function(x) !anyNA(x), NA)
  # The native check takes the parent of the first row as the root (ape's
  # is n + 1): a row leaving it goes first.
  root <- n + 1L
  off <- which(vapply(edges, `[`, 0L, 1L) != root)
  for (k in off) {
    first <- match(root, edges[[k]][, 1L])
    if (is.na(first))
      stop(caller, ": tree ", k, " has no edge leaving its root node ", root,
           call. = FALSE)
    order <- c(first, seq_len(nrow(edges[[k]]))[-first])
    edges[[k]] <- edges[[k]][order, , drop = FALSE]
    if (usable[k]) edge_lengths[[k]] <- edge_lengths[[k]][order]
  }
  list(trees = trees, edges = edges,
       lengths = if (all(usable)) edge_lengths else list(),
       run = run, run_names = sample$names, labels = matched$labels, n = n,
       rooted = rooted)
}

# Whether every tree is rooted (a root edge, or at most two children of the
# root once single-child nodes are collapsed, as the consensus functions
# decide). NA leaves the count of children to the native routine, which
# returns what it decided.
all_rooted <- function(trees) {
  root_edge <- lengths(lapply(trees, `[[`, "root.edge")) > 0L
  if (all(root_edge)) return(TRUE)
  if (!any(root_edge)) return(NA)
  single <- vapply(trees, has_single_child, NA)
  trees[single] <- lapply(trees[single], ape::collapse.singles)
  all(vapply(trees, ape::is.rooted, NA))
}

# The thread count as an integer, after checking it (0: OpenMP's choice).
check_threads <- function(threads, caller) {
  if (!is.numeric(threads) || length(threads) != 1L || is.na(threads) ||
      threads < 0 || threads != round(threads))
    stop(caller, ": threads must be a whole number, 0 to let OpenMP choose",
         call. = FALSE)
  as.integer(threads)
}

# Exported: see man/split_frequencies.Rd.
split_frequencies <- function(trees, burnin = 0, rooted = NULL) {
  caller <- "split_frequencies"
  input <- clade_input(sample_runs(trees, burnin, caller), caller, rooted)
  split_table(input)
}

# One row per non-trivial split (cluster), as split_frequencies returns it.
split_table <- function(input) {
  counts <- .Call("_Palvetra_cladeCountsCpp", input$edges, input$n, input$run,
                  input$rooted, PACKAGE = "Palvetra")
  count <- counts$count
  runs <- length(counts$trees)
  per_run <- count / rep(counts$trees, each = nrow(count))
  out <- data.frame(pattern = counts$pattern, count = as.integer(rowSums(count)),
                    stringsAsFactors = FALSE)
  out$frequency <- out$count / sum(counts$trees)
  for (r in seq_len(runs)) out[[input$run_names[r]]] <- per_run[, r]
  if (runs > 1L) {
    centred <- per_run - rowMeans(per_run)
    out$sd <- sqrt(rowSums(centred^2) / (runs - 1L))
  } else {
    out$sd <- rep(NA_real_, nrow(out))
  }
  out$min <- if (nrow(out)) apply(per_run, 1L, min) else numeric(0)
  out$max <- if (nrow(out)) apply(per_run, 1L, max) else numeric(0)
  out
}

# Exported: see man/asdsf.Rd.
asdsf <- function(trees, burnin = 0, min_frequency = 0.1) {
  caller <- "asdsf"
  if (!is.numeric(min_frequency) || length(min_frequency) != 1L ||
      is.na(min_frequency) || min_frequency < 0 || min_frequency > 1)
    stop(caller, ": min_frequency must be a number between 0 and 1", call. = FALSE)
  input <- clade_input(sample_runs(trees, burnin, caller), caller)
  if (length(input$run_names) < 2L)
    stop(caller, ": the standard deviation of split frequencies needs at least ",
         "two runs", call. = FALSE)
  table <- split_table(input)
  if (!nrow(table)) return(NA_real_)
  keep <- table$max >= min_frequency
  if (!any(keep)) return(NA_real_)
  mean(table$sd[keep])
}

# Exported: see man/majority_consensus.Rd.
majority_consensus <- function(trees, p = 0.5, rooted = NULL,
                               lengths = c("none", "mean", "median")) {
  caller <- "majority_consensus"
  lengths <- match.arg(lengths)
  if (!is.numeric(p) || length(p) != 1L || is.na(p) || p < 0.5 || p > 1)
    stop(caller, ": p must be a number between 0.5 and 1", call. = FALSE)
  input <- clade_input(sample_runs(trees, 0, caller), caller, rooted)
  major <- .Call("_Palvetra_majorityTreeCpp", input$edges, input$n, input$rooted,
                 as.double(p), PACKAGE = "Palvetra")
  tree <- structure(list(edge = major$edge, tip.label = input$labels,
                         Nnode = length(major$count),
                         node.label = major$count / major$trees),
                    class = "phylo", order = "cladewise")
  if (lengths != "none") tree <- clade_lengths(tree, input, lengths)
  tree
}

# A tree's edge matrix with its tips numbered in the sample's label order,
# single-child nodes collapsed first.
annotated_edges <- function(tree, labels, caller) {
  if (!inherits(tree, "phylo"))
    stop(caller, ": tree must be a phylo object", call. = FALSE)
  if (has_single_child(tree)) tree <- ape::collapse.singles(tree)
  n <- length(labels)
  number <- match(tree$tip.label, labels)
  if (length(tree$tip.label) != n || anyNA(number) || anyDuplicated(number))
    stop(caller, ": tree must carry the tip labels of the sample trees, each once",
         call. = FALSE)
  edge <- tree$edge
  tip <- edge <= n
  edge[tip] <- number[edge[tip]]
  storage.mode(edge) <- "integer"
  first <- match(n + 1L, edge[, 1L])
  if (!is.na(first) && first > 1L) edge <- edge[c(first, seq_len(nrow(edge))[-first]), ]
  # row v of the annotations of `edge` describes node node_of[v] there
  list(tree = tree, edge = edge, node_of = c(number, n + seq_len(tree$Nnode)))
}

# The native annotations of `edge` (tips in the sample's order) as one
# data.frame row per node.
clade_annotations <- function(edge, input, threads = 1L) {
  a <- .Call("_Palvetra_cladeAnnotationsCpp", input$edges, input$lengths, input$n,
             input$run, input$rooted, edge, threads, PACKAGE = "Palvetra")
  rooted <- a$rooted
  a$rooted <- NULL
  structure(annotation_frame(a, length(input$edges)), rooted = rooted)
}

annotation_frame <- function(a, n_trees) {
  count <- a$count
  a$count <- NULL
  out <- data.frame(support = rowSums(count) / n_trees)
  for (key in names(a)) out[[key]] <- a[[key]]
  out
}

# The tree annotated from the sample: support as node labels, mean lengths
# as edge lengths (when the sample has lengths), and the annotations.
with_annotations <- function(tree, annotations, input) {
  n <- length(tree$tip.label)
  tree$node.label <- annotations$support[n + seq_len(tree$Nnode)]
  if (length(input$lengths)) {
    len <- annotations$length_mean[tree$edge[, 2L]]
    len[is.nan(len)] <- NA_real_
    root <- n + 1L
    root_edges <- tree$edge[, 1L] == root
    # Unrooted, the two edges at a bifurcating root are one split: each
    # takes half of its length.
    if (!input$rooted && sum(root_edges) == 2L) len[root_edges] <- len[root_edges] / 2
    tree$edge.length <- len
  }
  tree$annotations <- annotations
  tree
}

# Exported: see man/annotate_tree.Rd.
annotate_tree <- function(tree, trees, burnin = 0, rooted = NULL, threads = 1L) {
  caller <- "annotate_tree"
  threads <- check_threads(threads, caller)
  input <- clade_input(sample_runs(trees, burnin, caller), caller, rooted)
  target <- annotated_edges(tree, input$labels, caller)
  annotations <- clade_annotations(target$edge, input, threads)
  input$rooted <- attr(annotations, "rooted")
  annotations <- annotations[target$node_of, ]
  rownames(annotations) <- NULL
  with_annotations(target$tree, annotations, input)
}

# Exported: see man/mcc_tree.Rd.
mcc_tree <- function(trees, heights = c("ca", "mean", "median", "keep"), burnin = 0,
                     threads = 1L) {
  caller <- "mcc_tree"
  heights <- match.arg(heights)
  threads <- check_threads(threads, caller)
  input <- clade_input(sample_runs(trees, burnin, caller), caller, rooted = TRUE)
  if (heights != "keep" && !length(input$lengths))
    stop(caller, ": heights = \"", heights, "\" needs edge lengths on every tree",
         call. = FALSE)
  best <- .Call("_Palvetra_mccTreeCpp", input$edges, input$lengths, input$n,
                input$run, threads, PACKAGE = "Palvetra")
  tree <- input$trees[[best$tree]]
  tree$tip.label <- input$labels
  annotations <- annotation_frame(best$annotations, length(input$edges))
  if (has_single_child(tree)) {
    # its node numbers change: annotate the collapsed tree
    tree <- ape::collapse.singles(tree)
    annotations <- clade_annotations(tree$edge, input, threads)
  }
  own <- tree$edge.length
  tree <- with_annotations(tree, annotations, input)
  if (heights == "keep") {
    tree$edge.length <- own
  } else {
    h <- annotations[[paste0("height_", heights)]]
    tree$edge.length <- h[tree$edge[, 1L]] - h[tree$edge[, 2L]]
  }
  attr(tree, "heights") <- heights
  attr(tree, "log_clade_credibility") <- best$log_credibility
  attr(tree, "sample_tree") <- best$tree
  tree
}

# Edge lengths of a consensus tree from the sample: the mean or median
# length of each edge's cluster over the trees that hold it. `input` is
# the sample as clade_input returns it, with the tree's rooting.
clade_lengths <- function(tree, input, lengths) {
  if (!length(input$lengths)) return(tree)
  annotations <- clade_annotations(tree$edge, input)
  len <- annotations[[paste0("length_", lengths)]][tree$edge[, 2L]]
  len[is.nan(len)] <- NA_real_
  tree$edge.length <- len
  tree
}

# The consensus functions' `lengths`: the trees read again as a sample, in
# the consensus's rooting.
with_clade_lengths <- function(tree, trees, rooted, lengths, caller) {
  if (lengths == "none") return(tree)
  input <- clade_input(sample_runs(trees, 0, caller), caller, rooted)
  clade_lengths(tree, input, lengths)
}

# Exported: see man/write_annotated_nexus.Rd.
write_annotated_nexus <- function(tree, file) {
  caller <- "write_annotated_nexus"
  if (!inherits(tree, "phylo"))
    stop(caller, ": tree must be a phylo object", call. = FALSE)
  if (!is.character(file) || length(file) != 1L || is.na(file))
    stop(caller, ": give the file as one path", call. = FALSE)
  n <- length(tree$tip.label)
  labels <- nexus_label(tree$tip.label)
  node_text <- node_annotation_text(tree)
  edge <- tree$edge
  nodes <- n + tree$Nnode
  length_text <- character(nodes)
  if (!is.null(tree$edge.length))
    length_text[edge[, 2L]] <- ifelse(is.na(tree$edge.length), "",
                                      paste0(":", number_text(tree$edge.length)))
  # Each node's text from its children's, children before parents.
  tree <- ape::reorder.phylo(tree, "postorder")
  edge <- tree$edge
  text <- character(nodes)
  text[seq_len(n)] <- as.character(seq_len(n))
  parts <- vector("list", nodes)
  for (r in seq_len(nrow(edge))) {
    child <- edge[r, 2L]
    piece <- paste0(if (child > n) paste0("(", paste(parts[[child]], collapse = ","), ")")
                    else text[child], node_text[child], length_text[child])
    parts[[edge[r, 1L]]] <- c(parts[[edge[r, 1L]]], piece)
  }
  root <- n + 1L
  newick <- paste0("(", paste(parts[[root]], collapse = ","), ")", node_text[root], ";")
  lines <- c("#NEXUS", "", "Begin taxa;", paste0("\tDimensions ntax=", n, ";"),
             "\tTaxlabels", paste0("\t\t", labels), "\t\t;", "End;", "",
             "Begin trees;", "\tTranslate",
             paste0("\t\t", seq_len(n), " ", labels, c(rep(",", n - 1L), "")), "\t\t;",
             paste0("tree TREE1 = ", if (ape::is.rooted(tree)) "[&R] " else "[&U] ", newick),
             "End;")
  writeLines(lines, file)
  invisible(file)
}

# Labels as NEXUS words: quoted, with quotes doubled, unless plain.
nexus_label <- function(labels) {
  plain <- grepl("^[A-Za-z0-9_.|-]+$", labels)
  ifelse(plain, labels, paste0("'", gsub("'", "''", labels, fixed = TRUE), "'"))
}

number_text <- function(x) sprintf("%.15g", x)

# TreeAnnotator's keys per node, from the tree's annotations: "[&...]" or "".
node_annotation_text <- function(tree) {
  a <- tree$annotations
  nodes <- length(tree$tip.label) + tree$Nnode
  if (is.null(a)) {
    out <- character(nodes)
    if (!is.null(tree$node.label)) {
      support <- suppressWarnings(as.numeric(tree$node.label))
      inner <- length(tree$tip.label) + seq_len(tree$Nnode)
      out[inner] <- ifelse(is.na(support), "", paste0("[&posterior=", number_text(support), "]"))
    }
    return(out)
  }
  height <- if (identical(attr(tree, "heights"), "ca")) a$height_ca else a$height_mean
  keys <- list(
    posterior = a$support,
    height = height,
    height_median = a$height_median,
    "height_95%_HPD" = interval_text(a$height_hpd_low, a$height_hpd_high),
    length = a$length_mean,
    length_median = a$length_median,
    "length_95%_HPD" = interval_text(a$length_hpd_low, a$length_hpd_high))
  items <- matrix("", nodes, length(keys))
  for (k in seq_along(keys)) {
    value <- keys[[k]]
    if (is.null(value)) next
    text <- if (is.character(value)) value else ifelse(is.na(value), NA, number_text(value))
    items[, k] <- ifelse(is.na(text), "", paste0(names(keys)[k], "=", text))
  }
  vapply(seq_len(nodes), function(v) {
    set <- items[v, nzchar(items[v, ])]
    if (length(set)) paste0("[&", paste(set, collapse = ","), "]") else ""
  }, "")
}

interval_text <- function(low, high) {
  if (is.null(low)) return(NULL)
  ifelse(is.na(low) | is.na(high), NA,
         paste0("{", number_text(low), ",", number_text(high), "}"))
}
