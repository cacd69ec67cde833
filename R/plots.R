# Pictures of a tree sample in base graphics: split frequencies of one run
# against another, ASDSF along the chain, the trees in tree space and a
# summary tree with its support. Each returns what it drew, invisibly.

# Exported: see man/plot_split_frequencies.Rd.
plot_split_frequencies <- function(trees, burnin = 0, min_frequency = 0.05) {
  caller <- "plot_split_frequencies"
  check_fraction(min_frequency, "min_frequency", caller)
  table <- as_caller(split_frequencies(trees, burnin = burnin), caller)
  runs <- run_columns(table, caller)
  shown <- table[table$max >= min_frequency, , drop = FALSE]
  value <- table_asdsf(table, min_frequency)
  title <- sprintf("Split frequencies of %d runs (ASDSF %s over splits >= %g)",
                   length(runs), format(signif(value, 3)), min_frequency)
  if (length(runs) == 2L) {
    graphics::plot(shown[[runs[1L]]], shown[[runs[2L]]], xlim = c(0, 1), ylim = c(0, 1),
                   asp = 1, pch = 19, col = grDevices::adjustcolor("navy", 0.6),
                   xlab = paste("frequency in", runs[1L]),
                   ylab = paste("frequency in", runs[2L]), main = title, cex.main = 0.9)
    graphics::abline(0, 1, col = "grey50", lty = 2)
  } else {
    graphics::pairs(shown[runs], xlim = c(0, 1), ylim = c(0, 1), main = title,
                    cex.main = 0.9, pch = 19, col = grDevices::adjustcolor("navy", 0.6),
                    panel = function(x, y, ...) {
                      graphics::abline(0, 1, col = "grey50", lty = 2)
                      graphics::points(x, y, ...)
                    })
  }
  invisible(list(frequencies = shown, asdsf = value))
}

# Exported: see man/plot_asdsf_trace.Rd.
plot_asdsf_trace <- function(trees, burnin = 0, windows = 20, min_frequency = 0.1) {
  caller <- "plot_asdsf_trace"
  windows <- check_count(windows, "windows", caller, 1L)
  check_fraction(min_frequency, "min_frequency", caller)
  sample <- sample_runs(trees, burnin, caller)
  if (length(sample$names) < 2L)
    stop(caller, ": the standard deviation of split frequencies needs at least ",
         "two runs", call. = FALSE)
  runs <- split(unclass(sample$trees), sample$run)
  shortest <- min(lengths(runs))
  # Cumulative windows: the first k trees of every run, k growing evenly.
  sizes <- unique(ceiling(seq_len(windows) * shortest / windows))
  value <- vapply(sizes, function(k) {
    window <- lapply(runs, function(run) structure(run[seq_len(k)], class = "multiPhylo"))
    asdsf(stats::setNames(window, sample$names), min_frequency = min_frequency)
  }, 0)
  trace <- data.frame(trees = sizes, asdsf = value)
  top <- max(c(value, 0.01), na.rm = TRUE)
  graphics::plot(trace$trees, trace$asdsf, type = "b", pch = 19, ylim = c(0, top * 1.05),
                 xlab = "trees per run after burn-in (cumulative)",
                 ylab = "average standard deviation of split frequencies",
                 main = sprintf("ASDSF of %d runs (splits >= %g in a run)",
                                length(runs), min_frequency), cex.main = 0.9)
  graphics::abline(h = 0.01, col = "firebrick", lty = 2)
  graphics::legend("topright", legend = "0.01", col = "firebrick", lty = 2, bty = "n",
                   title = "common threshold")
  invisible(trace)
}

# Exported: see man/plot_tree_space.Rd.
plot_tree_space <- function(trees, groups = NULL, method = c("bhv", "rf"),
                            burnin = 0, threads = 1L) {
  caller <- "plot_tree_space"
  method <- match.arg(method)
  sample <- sample_runs(trees, burnin, caller)
  all <- sample$trees
  if (length(all) < 3L)
    stop(caller, ": placing trees needs at least three of them", call. = FALSE)
  if (is.null(groups)) {
    groups <- factor(sample$names[sample$run], levels = sample$names)
  } else if (length(groups) != length(all) || anyNA(groups)) {
    stop(caller, ": groups must hold one value, not NA, for each of the ",
         length(all), " trees", call. = FALSE)
  }
  groups <- as.factor(groups)
  distances <- if (method == "bhv") {
    as_caller(bhv_distance(all, threads = threads), caller)
  } else {
    rf_distances(all, caller)
  }
  scaled <- stats::cmdscale(distances, k = 2L, eig = TRUE)
  positive <- scaled$eig[scaled$eig > 0]
  share <- scaled$eig[seq_len(2L)] / sum(positive)
  points <- matrix(0, length(all), 2L)
  points[, seq_len(ncol(scaled$points))] <- scaled$points
  colours <- grDevices::hcl.colors(max(2L, nlevels(groups)), "Dark 3")[as.integer(groups)]
  graphics::plot(points, col = grDevices::adjustcolor(colours, 0.7), pch = 19,
                 xlab = sprintf("axis 1 (%.1f%% of variance)", 100 * share[1L]),
                 ylab = sprintf("axis 2 (%.1f%% of variance)", 100 * share[2L]),
                 main = sprintf("%d trees by %s distance", length(all),
                                if (method == "bhv") "BHV" else "Robinson-Foulds"),
                 cex.main = 0.9, asp = 1)
  graphics::legend("topright", legend = levels(groups), bty = "n", pch = 19,
                   col = grDevices::hcl.colors(max(2L, nlevels(groups)), "Dark 3")[
                     seq_len(nlevels(groups))])
  invisible(list(points = points, variance = share, groups = groups,
                 distances = distances))
}

# Exported: see man/plot_consensus.Rd.
plot_consensus <- function(tree, digits = 2, ...) {
  caller <- "plot_consensus"
  if (!inherits(tree, "phylo"))
    stop(caller, ": tree must be a phylo", call. = FALSE)
  digits <- check_count(digits, "digits", caller, 0L, 15L)
  ape::plot.phylo(tree, ...)
  n <- length(tree$tip.label)
  coords <- get("last_plot.phylo", envir = ape::.PlotPhyloEnv)
  bars <- height_bars(tree, coords)
  # Widen the plot to the left when an interval reaches past the root,
  # unless the caller chose the limits.
  if (!is.null(bars) && min(bars$low) < coords$x.lim[1L] && !"x.lim" %in% names(list(...))) {
    ape::plot.phylo(tree, x.lim = c(min(bars$low), coords$x.lim[2L]), ...)
    coords <- get("last_plot.phylo", envir = ape::.PlotPhyloEnv)
    bars <- height_bars(tree, coords)
  }
  if (!is.null(bars))
    graphics::segments(bars$low, bars$y, bars$high, bars$y, lwd = 5, lend = 1,
                       col = grDevices::adjustcolor("steelblue", 0.45))
  support <- suppressWarnings(as.numeric(tree$node.label))
  nodes <- n + seq_len(tree$Nnode)
  labelled <- !is.na(support) & nodes != n + 1L
  if (any(labelled))
    ape::nodelabels(formatC(support[labelled], format = "f", digits = digits),
                    node = nodes[labelled], frame = "none", adj = c(1.1, -0.4),
                    cex = 0.8 * if (is.null(list(...)$cex)) 1 else list(...)$cex,
                    col = "navy")
  invisible(list(support = stats::setNames(support, nodes), bars = bars))
}

# The node-height intervals of an annotated tree as x positions on a plot
# drawn rightwards with its youngest tip at the right, or NULL when the tree
# has none.
height_bars <- function(tree, coords) {
  notes <- tree$annotations
  if (is.null(notes) || is.null(notes$height_hpd_low) || is.null(tree$edge.length) ||
      !identical(coords$direction, "rightwards"))
    return(NULL)
  n <- length(tree$tip.label)
  inner <- n + seq_len(tree$Nnode)
  low <- notes$height_hpd_low[inner]
  high <- notes$height_hpd_high[inner]
  keep <- !is.na(low) & !is.na(high)
  if (!any(keep)) return(NULL)
  youngest <- max(coords$xx[seq_len(n)])
  data.frame(node = inner[keep], low = youngest - high[keep], high = youngest - low[keep],
             y = coords$yy[inner[keep]])
}

# Robinson-Foulds distances between the trees as a dist object.
rf_distances <- function(trees, caller, rooted = FALSE) {
  d <- .Call(`_Palvetra_rfDistancesPhyloCpp`, tree_list(trees, caller), rooted, caller)
  structure(d, Size = length(trees), Labels = names(trees), Diag = FALSE, Upper = FALSE,
            method = "Robinson-Foulds", class = "dist")
}

# The names of the per-run columns of a split_frequencies table, at least two.
run_columns <- function(table, caller) {
  runs <- setdiff(names(table), c("pattern", "count", "frequency", "sd", "min", "max"))
  if (length(runs) < 2L)
    stop(caller, ": comparing runs needs at least two of them", call. = FALSE)
  runs
}
