# Posterior summaries against MrBayes' sumt and TreeAnnotator on the
# fixtures of data-raw/make-posterior-fixtures.sh, and against references
# from the definitions (helper-clades.R) on small random samples.

mb_runs <- system.file("extdata", c("mrbayes-posterior.run1.t", "mrbayes-posterior.run2.t"),
                       package = "Palvetra")
mb_file <- function(ext) test_path("fixtures", paste0("mrbayes-posterior.", ext))
ta_file <- function(name) test_path("fixtures", paste0("treeannotator-", name))

test_that("split frequencies per run and their spread are sumt's", {
  sf <- split_frequencies(mb_runs, burnin = 0.25)
  tstat <- clade_ref_mb_table(mb_file("tstat"))
  parts <- clade_ref_mb_table(mb_file("parts"))
  pattern <- parts[match(tstat[, 1], parts[, 1]), 2]
  # every split sumt lists (minpartfreq = 0), and no other
  expect_setequal(sf$pattern, pattern)
  row <- match(pattern, sf$pattern)
  num <- function(j) as.numeric(tstat[, j])
  expect_identical(sf$count[row], as.integer(num(2)))
  # sumt prints seven significant digits
  expect_equal(sf$frequency[row], num(3), tolerance = 1e-6)
  expect_equal(sf$sd[row], num(4), tolerance = 1e-6)
  expect_equal(sf$min[row], num(5), tolerance = 1e-6)
  expect_equal(sf$max[row], num(6), tolerance = 1e-6)
  expect_named(sf, c("pattern", "count", "frequency", "mrbayes-posterior.run1.t",
                     "mrbayes-posterior.run2.t", "sd", "min", "max"))
  expect_false(is.unsorted(rev(sf$count)))
  # 25 % of 201 trees per run: 50 dropped from each
  expect_equal(sf$frequency, sf$count / 302)
  expect_equal(split_frequencies(mb_runs, burnin = 50), sf)
})

test_that("the average standard deviation of split frequencies is sumt's", {
  expected <- as.numeric(readLines(mb_file("asdsf")))
  # sumt prints six decimals
  expect_lt(abs(asdsf(mb_runs, burnin = 0.25) - expected), 5e-7)
  runs <- lapply(mb_runs, read_trees)
  expect_equal(asdsf(runs, burnin = 0.25), asdsf(mb_runs, burnin = 0.25))
  expect_error(asdsf(mb_runs[1]), "asdsf: .*two runs")
  # a higher threshold keeps fewer splits, each from the same table
  sf <- split_frequencies(mb_runs, burnin = 0.25)
  expect_equal(asdsf(mb_runs, 0.25, min_frequency = 0.5), mean(sf$sd[sf$max >= 0.5]))
})

test_that("branch-length summaries of splits are sumt's", {
  vstat <- clade_ref_mb_table(mb_file("vstat"))
  parts <- clade_ref_mb_table(mb_file("parts"))
  id <- as.integer(sub("length\\[([0-9]+)\\]", "\\1", vstat[, 1]))
  by_pattern <- vstat[match(parts[, 1], id), ]
  patterns <- parts[, 2]
  runs <- lapply(mb_runs, read_trees)
  labels <- attr(runs[[1]], "TipLabel")
  kept <- unlist(lapply(runs, function(r) unclass(r)[-(1:50)]), recursive = FALSE)
  kept <- lapply(kept, function(tr) { tr$tip.label <- labels; tr })
  ref <- clade_ref_rows(list(kept), labels, FALSE)
  # the splits of a few sampled trees and of sumt's consensus
  targets <- c(kept[c(1, 302)], list(ape::read.nexus(mb_file("con.tre"))))
  for (target in targets) {
    a <- annotate_tree(target, mb_runs, burnin = 0.25)
    tips <- clade_ref_node_tips(a)
    n <- length(labels)
    nodes <- setdiff(seq_along(tips), n + 1L)
    key <- vapply(nodes, function(v) clade_ref_key(tips[[v]], labels, FALSE), "")
    found <- match(key, patterns)
    expect_false(anyNA(found))
    mb <- by_pattern[found, , drop = FALSE]
    ours <- a$annotations[nodes, ]
    expect_equal(ours$length_mean, as.numeric(mb[, 2]), tolerance = 1e-6)
    # sumt's intervals follow its own rule (helper-clades.R) on the same
    # values; ours are the shortest holding ceil(0.95 N) of them
    for (i in seq_along(nodes)) {
      values <- ref$length[ref$key == key[i]]
      expect_equal(clade_ref_mb_interval(values), as.numeric(mb[i, 4:5]), tolerance = 1e-6)
      expect_equal(c(ours$length_hpd_low[i], ours$length_hpd_high[i]), clade_ref_hpd(values))
    }
    # sumt's median of an even sample is its upper middle value, ours the
    # mean of the middle two: equal on odd samples
    odd <- round(ours$support * 302) %% 2 == 1
    expect_equal(ours$length_median[odd], as.numeric(mb[odd, 6]), tolerance = 1e-6)
    expect_true(all(is.na(a$annotations[n + 1L, -1])))
    expect_null(a$annotations$height_mean)
  }
})

test_that("the majority tree holds sumt's consensus splits", {
  con <- ape::read.nexus(mb_file("con.tre"))
  ours <- majority_consensus(mb_runs)
  labels <- attr(read_trees(mb_runs[1]), "TipLabel")
  expect_identical(clade_ref_cluster_keys(ours, labels, FALSE),
                   clade_ref_cluster_keys(con, labels, FALSE))
})

test_that("the MCC tree and its heights are TreeAnnotator's, and phangorn's pick", {
  sample <- ta_file("sample.trees")
  trees <- ape::read.nexus(sample)
  labels <- trees[[1]]$tip.label
  picked <- as.integer(readLines(ta_file("sample.phangorn")))
  for (heights in c("ca", "mean", "median", "keep")) {
    ta <- ape::read.nexus(ta_file(paste0(heights, ".tree")))
    ours <- mcc_tree(sample, heights = heights, burnin = 0.1)
    expect_identical(clade_ref_cluster_keys(ours, labels, TRUE),
                     clade_ref_cluster_keys(ta, labels, TRUE))
    expect_identical(attr(ours, "sample_tree"), picked)
    # node heights clade by clade
    key_of <- function(tree) {
      tips <- clade_ref_node_tips(tree)
      vapply(tips, function(t) clade_ref_key(t, labels, TRUE), "")
    }
    theirs <- clade_ref_heights(ta)
    expect_equal(clade_ref_heights(ours)[match(key_of(ta), key_of(ours))], theirs,
                 tolerance = 1e-9)
  }
  keep <- mcc_tree(sample, heights = "keep", burnin = 0.1)
  expect_equal(keep$edge.length, trees[[20L + picked]]$edge.length[
    match(paste(keep$edge[, 1], keep$edge[, 2]),
          paste(trees[[20L + picked]]$edge[, 1], trees[[20L + picked]]$edge[, 2]))])
})

test_that("the MCC tree maximises the summed log clade credibility", {
  set.seed(5)
  for (rep in 1:3) {
    trees <- clade_ref_sample(30, 7)
    labels <- trees[[1]]$tip.label
    keys <- lapply(trees, clade_ref_cluster_keys, labels = labels, rooted = TRUE)
    freq <- table(unlist(keys)) / length(trees)
    score <- vapply(keys, function(k) sum(log(freq[k])), 0)
    best <- mcc_tree(trees, heights = "mean")
    expect_equal(attr(best, "log_clade_credibility"), max(score))
    # the first of the best, within rounding of the sums
    expect_identical(attr(best, "sample_tree"), which(score >= max(score) - 1e-9)[1])
    # annotated as annotate_tree annotates the chosen tree, node by node
    # (the MCC pass finds each tree's clusters by the ids its count gave)
    alone <- annotate_tree(trees[[attr(best, "sample_tree")]], trees)
    node_keys <- function(tree)
      vapply(clade_ref_node_tips(tree), clade_ref_key, "", labels = labels, rooted = TRUE)
    expect_identical(best$annotations[match(node_keys(alone), node_keys(best)), ],
                     alone$annotations, ignore_attr = "row.names")
    # trees read where R holds them and trees the gate copies (a double edge
    # matrix, integer lengths, rows in postorder), mixed in one sample
    whole <- lapply(trees, function(tr) { tr$edge.length <- round(tr$edge.length * 100); tr })
    mixed <- lapply(whole, function(tr) switch(sample(4, 1), tr,
      { storage.mode(tr$edge) <- "double"; tr },
      { storage.mode(tr$edge.length) <- "integer"; tr },
      ape::reorder.phylo(tr, "postorder")))
    ours <- mcc_tree(mixed)
    theirs <- mcc_tree(whole)
    expect_identical(attr(ours, "sample_tree"), attr(theirs, "sample_tree"))
    expect_identical(ours$annotations[match(node_keys(theirs), node_keys(ours)), ],
                     theirs$annotations, ignore_attr = "row.names")
  }
})

test_that("annotations equal the definitions on random samples", {
  set.seed(3)
  for (rooted in c(TRUE, FALSE)) {
    runs <- list(a = clade_ref_sample(9, 6, rooted), b = clade_ref_sample(8, 6, rooted))
    runs <- lapply(runs, function(r) structure(r, class = "multiPhylo"))
    labels <- runs$a[[1]]$tip.label
    ref <- clade_ref_rows(lapply(runs, unclass), labels, rooted)
    all_trees <- c(unclass(runs$a), unclass(runs$b))
    for (target in list(runs$b[[3]], ape::rtree(6, rooted = rooted, tip.label = labels))) {
      a <- annotate_tree(target, runs, rooted = rooted)
      tips <- clade_ref_node_tips(a)
      n <- 6L
      for (v in seq_along(tips)) {
        row <- a$annotations[v, ]
        if (!rooted && v == n + 1L) {
          expect_equal(row$support, 1)
          next
        }
        key <- clade_ref_key(tips[[v]], labels, rooted)
        have <- ref[ref$key == key, ]
        expect_equal(row$support, nrow(have) / 17)
        if (!nrow(have)) {
          expect_true(is.na(row$length_mean))
          next
        }
        if (v == n + 1L) {
          # the root has no edge
          expect_true(is.na(row$length_mean) && is.na(row$length_hpd_low))
        } else {
          expect_equal(row$length_mean, mean(have$length))
          expect_equal(row$length_median, median(have$length))
          expect_equal(c(row$length_hpd_low, row$length_hpd_high), clade_ref_hpd(have$length))
        }
        if (rooted) {
          expect_equal(row$height_mean, mean(have$height))
          expect_equal(row$height_median, median(have$height))
          expect_equal(c(row$height_hpd_low, row$height_hpd_high), clade_ref_hpd(have$height))
          expect_equal(row$height_ca, clade_ref_ca_height(all_trees, tips[[v]]))
        }
      }
      if (rooted) {
        theirs <- ape::prop.clades(a, all_trees, rooted = TRUE)
        theirs[is.na(theirs)] <- 0
        expect_equal(a$node.label, theirs / 17)
      } else {
        expect_null(a$annotations$height_ca)
      }
      inner_edges <- a$edge[, 2]
      expected <- a$annotations$length_mean[inner_edges]
      if (!rooted && sum(a$edge[, 1] == n + 1L) == 2L)
        expected[a$edge[, 1] == n + 1L] <- expected[a$edge[, 1] == n + 1L] / 2
      expect_equal(a$edge.length, expected)
    }
  }
})

test_that("split frequencies count each tree's splits once, per run", {
  set.seed(8)
  for (rooted in c(TRUE, FALSE)) {
    runs <- list(x = clade_ref_sample(10, 7, rooted), y = clade_ref_sample(6, 7, rooted))
    labels <- runs$x[[1]]$tip.label
    ref <- clade_ref_rows(runs, labels, rooted)
    size <- vapply(strsplit(ref$key, ""), function(k) sum(k == "*"), 0L)
    ref <- ref[size >= 2 & size <= (if (rooted) 6 else 5), ]
    sf <- split_frequencies(lapply(runs, structure, class = "multiPhylo"), rooted = rooted)
    expect_setequal(sf$pattern, unique(ref$key))
    per_run <- table(factor(ref$key, sf$pattern), ref$run)
    expect_equal(sf$x, as.vector(per_run[, 1]) / 10)
    expect_equal(sf$y, as.vector(per_run[, 2]) / 6)
    expect_equal(sf$sd, apply(cbind(sf$x, sf$y), 1, sd))
    if (!rooted) expect_true(all(substr(sf$pattern, 1, 1) == "."))
  }
})

test_that("a split table too large for the machine is refused, in memory and from files", {
  # two 300,000-tip caterpillars: about 600,000 splits of 300,000 characters
  one <- ape::stree(300000, "left")
  other <- one
  other$tip.label <- rev(one$tip.label)
  trees <- structure(list(one, other), class = "multiPhylo")
  expect_error(split_frequencies(trees),
               "^split_frequencies: the table of [0-9]+ splits on 300000 tips would need about")
  # written here: ape's writer recurses too deep for such trees
  caterpillar <- function(labels)
    paste0(strrep("(", length(labels) - 1L), labels[1], ",",
           paste0(labels[-1], ")", collapse = ","), ";")
  file <- tempfile(fileext = ".tre")
  writeLines(c(caterpillar(one$tip.label), caterpillar(other$tip.label)), file)
  expect_error(split_frequencies(file), "^split_frequencies: .*more than the .* GB available")
})

test_that("the majority menu is ape's consensus, with supports", {
  set.seed(11)
  trees <- clade_ref_sample(25, 8)
  labels <- trees[[1]]$tip.label
  for (p in c(0.5, 0.61, 0.8, 1)) {
    for (rooted in c(TRUE, FALSE)) {
      ours <- majority_consensus(trees, p = p, rooted = rooted)
      theirs <- ape::consensus(trees, p = p, rooted = rooted)
      expect_identical(clade_ref_cluster_keys(ours, labels, rooted),
                       clade_ref_cluster_keys(theirs, labels, rooted))
      expect_identical(ape::is.rooted(ours), ape::is.rooted(theirs))
      if (rooted)
        expect_equal(ours$node.label, ape::prop.clades(ours, trees, rooted = TRUE) / 25)
    }
  }
  expect_error(majority_consensus(trees, p = 0.4), "p must be a number between 0.5 and 1")
})

test_that("consensus trees take mean or median lengths of their clusters", {
  set.seed(4)
  trees <- clade_ref_sample(20, 7)
  labels <- trees[[1]]$tip.label
  ref <- clade_ref_rows(list(trees), labels, TRUE)
  for (f in list(greedy_consensus, majority_consensus)) {
    plain <- f(trees)
    expect_null(plain$edge.length)
    for (how in c("mean", "median")) {
      tree <- f(trees, lengths = how)
      tips <- clade_ref_node_tips(tree)
      key <- vapply(tree$edge[, 2], function(v) clade_ref_key(tips[[v]], labels, TRUE), "")
      expected <- vapply(key, function(k) match.fun(how)(ref$length[ref$key == k]), 0)
      expect_equal(tree$edge.length, unname(expected))
    }
  }
  # unrooted results, from the cluster and the split methods: an edge's
  # split over the trees, their two root edges adding up
  splits <- clade_ref_rows(list(trees), labels, FALSE)
  for (f in list(function(x, ...) greedy_consensus(x, rooted = FALSE, ...),
                 transfer_consensus, quartet_consensus)) {
    tree <- f(trees, lengths = "mean")
    tips <- clade_ref_node_tips(tree)
    key <- vapply(tree$edge[, 2], function(v) clade_ref_key(tips[[v]], labels, FALSE), "")
    expected <- vapply(key, function(k) {
      x <- splits$length[splits$key == k]
      if (length(x)) mean(x) else NA_real_
    }, 0)
    expect_equal(tree$edge.length, unname(expected))
  }
  # a tree without lengths leaves the result without them
  trees[[3]]$edge.length <- NULL
  expect_null(greedy_consensus(trees, lengths = "median")$edge.length)
})

test_that("samples come as files, multiPhylo, lists of runs, with burn-in", {
  runs <- lapply(mb_runs, read_trees)
  a <- split_frequencies(runs, burnin = 50)
  b <- split_frequencies(mb_runs, burnin = 50)
  expect_equal(unname(as.list(a[, -(4:5)])), unname(as.list(b[, -(4:5)])))
  expect_named(a, c("pattern", "count", "frequency", "run1", "run2", "sd", "min", "max"))
  one <- split_frequencies(runs[[1]], burnin = 0.25)
  expect_true(all(is.na(one$sd)))
  expect_equal(one$count, round(one$frequency * 151))
  expect_equal(unname(as.list(one)), unname(as.list(split_frequencies(mb_runs[1], burnin = 50))))
  expect_error(split_frequencies(runs, burnin = 201), "leaves none of the 201 tree")
  expect_error(split_frequencies(runs, burnin = 1.5), "burnin must be a count")
  expect_error(split_frequencies(runs, burnin = -1), "burnin must be a count")
  expect_error(annotate_tree(runs[[1]][[1]], list(ape::rtree(5))),
               "tip labels of the sample trees")
})

test_that("annotated NEXUS files read back with TreeAnnotator's keys", {
  tree <- mcc_tree(ta_file("sample.trees"), burnin = 0.1)
  plain <- tree$tip.label[2]
  tree$tip.label[2] <- "it's a tip"
  file <- tempfile(fileext = ".tree")
  write_annotated_nexus(tree, file)
  text <- readLines(file)
  for (key in c("posterior=", "height=", "height_median=", "height_95%_HPD={",
                "length=", "length_median=", "length_95%_HPD={"))
    expect_true(grepl(key, text[grepl("^tree ", text)], fixed = TRUE))
  expect_true(any(grepl("'it''s a tip'", text, fixed = TRUE)))
  back <- read_trees(file)
  back1 <- unclass(back)[[1]]
  back1$tip.label <- attr(back, "TipLabel")
  expect_setequal(back1$tip.label, tree$tip.label)
  labels <- tree$tip.label
  expect_identical(clade_ref_cluster_keys(back1, labels, TRUE),
                   clade_ref_cluster_keys(tree, labels, TRUE))
  expect_equal(sort(back1$edge.length), sort(tree$edge.length), tolerance = 1e-12)
  # ape's reader takes the quoted label apart
  tree$tip.label[2] <- plain
  labels <- tree$tip.label
  write_annotated_nexus(tree, file)
  ape_back <- ape::read.nexus(file)
  expect_identical(clade_ref_cluster_keys(ape_back, labels, TRUE),
                   clade_ref_cluster_keys(tree, labels, TRUE))
})

test_that("the thread count does not change annotations or the MCC tree", {
  set.seed(9)
  # more trees than one round holds, so that rounds and threads both split them
  trees <- structure(clade_ref_sample(5000, 9), class = "multiPhylo")
  target <- trees[[7]]
  one <- annotate_tree(target, trees, threads = 1)
  expect_identical(annotate_tree(target, trees, threads = 3), one)
  expect_identical(annotate_tree(target, trees, threads = 0), one)
  expect_identical(annotate_tree(target, trees, rooted = FALSE, threads = 2),
                   annotate_tree(target, trees, rooted = FALSE))
  expect_identical(mcc_tree(trees, threads = 4), mcc_tree(trees))
  expect_error(mcc_tree(trees, threads = -1), "threads must be a whole number")
})

test_that("trees in R are counted and annotated batch by batch, with the results of one batch", {
  set.seed(31)
  shapes <- ape::rmtree(3, 9, rooted = TRUE)
  draw <- function(n, rooted) lapply(seq_len(n), function(i) {
    tr <- if (runif(1) < 0.6) shapes[[sample(3, 1)]] else ape::rtree(9, rooted = rooted)
    if (!rooted) tr <- ape::unroot(tr)
    tr$edge.length <- round(runif(nrow(tr$edge)), 3)
    tr
  })
  as_multi <- function(x) structure(x, class = "multiPhylo")
  runs <- list(a = as_multi(draw(20, TRUE)), b = as_multi(draw(15, TRUE)))
  # tree 31 of the pooled sample is the first unrooted one
  mixed <- as_multi(c(draw(30, TRUE), draw(6, FALSE)))
  target <- greedy_consensus(mixed)
  calls <- list(
    quote(split_frequencies(runs)),
    quote(split_frequencies(mixed)),
    quote(asdsf(runs)),
    quote(majority_consensus(mixed, p = 0.5)),
    quote(majority_consensus(runs, rooted = TRUE)),
    quote(majority_consensus(mixed, lengths = "median")),
    quote(majority_consensus(runs, rooted = TRUE, lengths = "mean")),
    quote(annotate_tree(target, runs, threads = 2L)),
    quote(annotate_tree(target, mixed)))
  whole <- lapply(calls, eval, envir = environment())
  old <- options(Palvetra.batch_rows = 40)  # two or three trees a batch
  on.exit(options(old))
  for (i in seq_along(calls))
    expect_identical(eval(calls[[i]]), whole[[i]], label = deparse(calls[[i]]))
  expect_warning(split_frequencies(mixed, rooted = TRUE),
                 "split_frequencies: rooted = TRUE, but tree 31 is unrooted")
})

test_that("spreads of thousands of values are the definitions' however the values lie", {
  set.seed(41)
  base <- ape::rcoal(6)
  for (n in c(2001, 3000)) {
    trees <- lapply(seq_len(n), function(i) {
      tr <- base
      tr$edge.length <- switch(i %% 3 + 1, round(runif(10), 2), rexp(10) * 1e-3, runif(10) * 1e3)
      tr$edge.length[1] <- 0.5  # one edge of one value throughout
      tr$edge.length[2] <- if (i %% 2) 0 else tr$edge.length[2]
      tr
    })
    class(trees) <- "multiPhylo"
    a <- annotate_tree(base, trees, rooted = FALSE)$annotations
    for (r in seq_len(nrow(base$edge))) {
      v <- base$edge[r, 2]
      # the two edges at the root are one split
      if (base$edge[r, 1] == 7) next
      values <- vapply(trees, function(tr) tr$edge.length[r], 0)
      what <- paste(n, "values, node", v)
      expect_equal(a$length_median[v], median(values), label = what)
      expect_equal(c(a$length_hpd_low[v], a$length_hpd_high[v]), clade_ref_hpd(values),
                   label = what)
    }
  }
})
