# Samples given as tree files, one run per file with its burn-in: every
# summary equals the same function on the trees read into R, whatever the
# thread count or the future plan; each fault of the files is an error
# naming the file and the tree.

consensus_functions <- list(
  greedy = greedy_consensus, loose = loose_consensus,
  majority_plus = majority_plus_consensus,
  frequency_difference = frequency_difference_consensus,
  adams = adams_consensus, rstar = rstar_consensus, local = local_consensus,
  quartet = quartet_consensus, transfer = transfer_consensus)

test_that("every consensus of runs in files equals it on the trees read into R", {
  for (rooted in c(TRUE, FALSE)) {
    runs <- list(posterior_like(40, 9, rooted, seed = 3),
                 posterior_like(30, 9, rooted, seed = 4))
    # The runs list their tips in other orders: tips are matched by label.
    files <- c(sample_file(runs[[1]]), sample_file(runs[[2]], ".nwk"))
    burnin <- c(0.25, 7)
    kept <- read_trees(files, burnin = burnin)
    expect_identical(lapply(unclass(kept), ape::write.tree),
                     lapply(c(after_burnin(runs[[1]], burnin[1]),
                              after_burnin(runs[[2]], burnin[2])), ape::write.tree))
    for (name in names(consensus_functions)) {
      f <- consensus_functions[[name]]
      expect_identical(f(files, burnin = burnin), f(kept), label = paste(name, rooted))
    }
    # (rooted = TRUE on unrooted trees warns, in both paths alike)
    for (r in list(TRUE, FALSE))
      expect_identical(suppressWarnings(greedy_consensus(files, burnin = burnin, rooted = r)),
                       suppressWarnings(greedy_consensus(kept, rooted = r)))
  }
  # One burn-in for every run, and a list of trees with its own.
  runs <- posterior_like(50, 7, seed = 5)
  files <- c(sample_file(runs[1:25]), sample_file(runs[26:50]))
  expect_identical(greedy_consensus(files, burnin = 5),
                   greedy_consensus(c(runs[6:25], runs[31:50])))
  expect_identical(greedy_consensus(runs, burnin = 0.1), greedy_consensus(runs[-(1:5)]))
})

test_that("unrooted counts from files equal them on the trees read, roots and polytomies alike", {
  # Splits read off each tree's own root: two-child roots on either side of
  # tip 1, roots beside tip 1, and nodes of many children; tips in one word
  # of clusters and in two.
  for (seed in 1:16) {
    set.seed(seed)
    n_tip <- if (seed <= 12) 7 else 70
    trees <- lapply(seq_len(30), function(i) {
      tr <- ape::rtree(n_tip, rooted = runif(1) < 0.5,
                       tip.label = sample(paste0("t", seq_len(n_tip))))
      tr$edge.length[sample(nrow(tr$edge), 2)] <- 0
      ape::di2multi(tr)
    })
    class(trees) <- "multiPhylo"
    file <- sample_file(trees)
    expect_identical(suppressWarnings(greedy_consensus(file, rooted = FALSE, threads = 2L)),
                     suppressWarnings(greedy_consensus(trees, rooted = FALSE)),
                     label = paste("seed", seed))
  }
})

test_that("one run whose first tree is rooted and a later one not is counted unrooted", {
  trees <- rooted_then_unrooted(6)
  file <- sample_file(trees)
  expect_identical(greedy_consensus(file), greedy_consensus(trees))
  expect_false(ape::is.rooted(greedy_consensus(file)))
  expect_warning(greedy_consensus(file, rooted = TRUE), "tree 11 of")
})

test_that("NEXUS runs with TRANSLATE tables, gzip files and BEAST's annotations read alike", {
  trees <- posterior_like(30, 12, seed = 7)
  nex <- tempfile(fileext = ".nex")
  ape::write.nexus(trees, file = nex, translate = TRUE)
  gz <- tempfile(fileext = ".tre.gz")
  con <- gzfile(gz, "w")
  writeLines(ape::write.tree(trees), con)
  close(con)
  for (f in c(nex, gz))
    expect_identical(majority_plus_consensus(f, burnin = 3),
                     majority_plus_consensus(read_trees(f, burnin = 3)))
  # The tips in the order of the TRANSLATE table, as read_trees orders them.
  expect_identical(greedy_consensus(nex)$tip.label, attr(read_trees(nex), "TipLabel"))
})

test_that("the result is the same for any thread count and future plan", {
  # A run of several chunks of text, read on threads and on workers.
  trees <- posterior_like(5000, 30, seed = 8)
  big <- sample_file(trees)
  small <- sample_file(posterior_like(200, 30, seed = 9)[sample(200)])
  files <- c(big, small)
  expected <- greedy_consensus(files, burnin = c(100, 0.5))
  for (threads in c(2L, 3L, 0L))
    expect_identical(greedy_consensus(files, burnin = c(100, 0.5), threads = threads),
                     expected)
  expect_identical(loose_consensus(big, threads = 3L), loose_consensus(big))
  skip_if_not_installed("future.apply")
  old <- future::plan(future::sequential)
  on.exit(future::plan(old), add = TRUE)
  expect_identical(greedy_consensus(files, burnin = c(100, 0.5), parallel = "future"),
                   expected)
  # Two workers on one run: the run cut into two ranges.
  future::plan(future::multisession, workers = 2)
  expect_identical(greedy_consensus(big, burnin = 0.1, parallel = "future"),
                   greedy_consensus(big, burnin = 0.1))
  expect_identical(rstar_consensus(files[2:1], burnin = c(0.5, 100), parallel = "future"),
                   rstar_consensus(files[2:1], burnin = c(0.5, 100)))
})

test_that("a run from a named pipe, which reads once, gives the file's result", {
  skip_on_os("windows")
  skip_if(!nzchar(Sys.which("mkfifo")) || !nzchar(Sys.which("timeout")))
  trees <- posterior_like(40, 8, seed = 14)
  src <- sample_file(trees)
  other <- sample_file(posterior_like(20, 8, seed = 15))
  fifo <- tempfile()
  system2("mkfifo", fifo)
  # The writer blocks until the reader opens the pipe; it is bounded.
  system2("timeout", c("60", "sh", "-c", shQuote(sprintf("cat '%s' > '%s'", src, fifo))),
          wait = FALSE)
  expect_identical(greedy_consensus(c(fifo, other), burnin = c(0.5, 2)),
                   greedy_consensus(c(src, other), burnin = c(0.5, 2)))
})

test_that("read_trees reads several runs with their burn-ins, the run of each tree kept", {
  runs <- list(posterior_like(6, 5, seed = 10), posterior_like(4, 5, seed = 11))
  files <- vapply(runs, sample_file, "")
  trees <- read_trees(files, burnin = c(2, 0.5))
  expect_identical(attr(trees, "run"), c(1L, 1L, 1L, 1L, 2L, 2L))
  expect_identical(lapply(unclass(trees), ape::write.tree),
                   lapply(c(runs[[1]][3:6], runs[[2]][3:4]), ape::write.tree))
  expect_s3_class(trees, "multiPhylo")
  # The same tips in the same order are kept once.
  same <- read_trees(c(files[1], files[1]))
  expect_identical(attr(same, "TipLabel"), runs[[1]][[1]]$tip.label)
  expect_identical(attr(same, "run"), rep(1:2, each = 6))
})

test_that("faults of the files are errors naming the file, the tree and the problem", {
  trees <- posterior_like(6, 5, seed = 12)
  good <- sample_file(trees)
  cut <- tempfile(fileext = ".tre")
  writeLines(c(ape::write.tree(trees[1:2]), "((t1,t2),(t3"), cut)
  empty <- tempfile()
  writeLines("", empty)
  missing <- tempfile()
  other <- sample_file(ape::rmtree(3, 5, tip.label = c("t1", "t2", "t3", "t4", "x")))
  negative <- tempfile(fileext = ".tre")
  writeLines(c("((t1:1,t2:1):1,(t3:1,t4:1):1,t5:1);", "((t1:1,t2:-2):1,(t3:1,t4:1):1,t5:1);"),
             negative)
  gap <- tempfile(fileext = ".tre")
  writeLines("((t1:1,t2):1,(t3:1,t4:1):1,t5:1);", gap)
  cases <- list(
    # lengths from files are held to what trees in R are held to
    list(call = quote(greedy_consensus(negative, lengths = "mean")),
         message = paste0("greedy_consensus: ", negative, ": tree 2 has an edge length of -2; ",
                          "lengths must be finite and 0 or more")),
    list(call = quote(mcc_tree(c(good, negative))),
         message = paste0("mcc_tree: ", negative, ": tree 2 has an edge length of -2")),
    list(call = quote(annotate_tree(trees[[1]], gap)),
         message = paste0("annotate_tree: ", gap, ": tree 1 has an edge length of NA")),
    list(call = quote(greedy_consensus(cut)),
         message = paste0("greedy_consensus: ", cut,
                          ": tree 3: the file ends inside the tree (begun at line 3, column 1)")),
    list(call = quote(loose_consensus(c(good, other))),
         message = paste0("loose_consensus: ", other, ": tree 1 lacks the tip label \"t5\" ",
                          "of tree 1 of ", good)),
    list(call = quote(greedy_consensus(c(good, good), burnin = c(0, 6))),
         message = paste0("greedy_consensus: ", good,
                          ": the burn-in of 6 trees removes all 6 trees of the file")),
    list(call = quote(adams_consensus(c(good, empty), burnin = 0.5)),
         message = paste0("adams_consensus: ", empty, ": the file holds no tree")),
    list(call = quote(greedy_consensus(trees, burnin = 6)),
         message = "greedy_consensus: the burn-in of 6 trees removes all 6 trees"),
    list(call = quote(greedy_consensus(c(good, missing))),
         message = paste0("greedy_consensus: ", missing, ": no such file")),
    list(call = quote(greedy_consensus(c(good, good), burnin = c(1, 2, 3))),
         message = "greedy_consensus: burnin must be a count of trees"),
    list(call = quote(greedy_consensus(good, burnin = 1.5)),
         message = "greedy_consensus: burnin must be a count of trees"),
    list(call = quote(greedy_consensus(good, parallel = "mpi")),
         message = "greedy_consensus: parallel must be \"threads\" or \"future\""),
    list(call = quote(read_trees(c(good, cut))),
         message = paste0("read_trees: ", cut, ": ")))
  for (case in cases)
    expect_error(eval(case$call), case$message, fixed = TRUE,
                 label = deparse(case$call))
})

test_that("lengths a method does not use are accepted and refused as read_trees does", {
  # Plain decimals of widths around the eight-byte steps, the forms R's
  # conversion reads, and malformed ones; each once early in a line and once
  # within the last bytes of the file.
  lengths <- c("0.5", "1234567.1234567", "12345678.5", "0.12345678", "1234567890123456789",
               "0.00000000000000000000001", ".5", "5.", "+5", "-1", "-.5", "1e-3", "1.5e3",
               "0x1p3", "NA", "inf", "", "+-1", "--1", "abc", "1e", "1.2.3", "0x1.8", "- 1")
  for (x in lengths) {
    for (last in c(FALSE, TRUE)) {
      tree <- if (last) sprintf("((t1:1,t2:1):1,(t3:1,t4:1):1,t5:%s);", x)
              else sprintf("((t1:1,t2:%s):1,(t3:1,t4:1):1,t5:1);", x)
      f <- tempfile(fileext = ".tre")
      writeLines(c("((t1:1,t2:1):1,(t3:1,t4:1):1,t5:1);", tree), f)
      from_file <- tryCatch(greedy_consensus(f), error = function(e)
        sub(paste0("greedy_consensus: ", f, ": tree 2: "), "", conditionMessage(e), fixed = TRUE))
      in_r <- tryCatch(greedy_consensus(read_trees(f)), error = function(e)
        sub(paste0("read_trees: ", f, ": "), "", conditionMessage(e), fixed = TRUE))
      expect_identical(from_file, in_r, label = paste0("length '", x, "'", if (last) " last"))
    }
  }
})

test_that("a long read of many runs stops on Ctrl-C within a second on any thread count", {
  file <- sample_file(posterior_like(3000, 40, seed = 13))
  for (threads in c(1L, 3L)) {
    code <- sprintf("greedy_consensus(rep('%s', 20000), threads = %dL)", file, threads)
    ended <- run_interrupted(code, after = 0.5)
    expect_identical(ended$result, "interrupt", label = paste(threads, "threads"))
    expect_lt(ended$seconds, 1.5, label = paste(threads, "threads"))
  }
})
