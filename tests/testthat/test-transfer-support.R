# transfer_support and split_support: the definitions on random trees, hand
# checked cases, the values RAxML, IQ-TREE, phangorn and ape give on the
# fixtures of data-raw/make-support-fixtures.sh, threads, deep trees and
# errors.

fixture <- function(name) test_path("fixtures", name)
# The RAxML tree and its bootstraps are the package's own example files.
shipped <- function(name) system.file("extdata", name, package = "Palvetra")

test_that("both supports follow their definitions on random trees", {
  set.seed(41)
  for (case in 1:80) {
    n <- sample(4:16, 1)
    labels <- paste0("t", seq_len(n))
    reference <- tbe_random_tree(labels, rooted = case %% 3 == 0,
                                 share = if (case %% 2 == 0) 0.3 else 0)
    # Some trees close to the reference (a few of its splits held) and some
    # not, some of them multifurcating or rooted.
    trees <- lapply(seq_len(sample(1:6, 1)), function(i) {
      if (runif(1) < 0.4 && n > 4) {
        tbe_nni(reference, sample(1:3, 1))
      } else {
        tbe_random_tree(labels, rooted = runif(1) < 0.3, share = runif(1, 0, 0.5))
      }
    })
    class(trees) <- "multiPhylo"
    threads <- sample(c(1L, 3L), 1)
    expect_equal(transfer_support(reference, trees, threads = threads)$node.label,
                 tbe_by_definition(reference, trees), tolerance = 1e-12,
                 label = paste("TBE, case", case))
    expect_equal(split_support(reference, trees)$node.label,
                 split_support_by_definition(reference, trees), tolerance = 1e-12,
                 label = paste("split support, case", case))
  }
})

test_that("small cases checked by hand", {
  reference <- ape::read.tree(text = "(t2,t3,(t5,(t1,(t4,t6))));")
  # {t1,t4,t6} is one move (t1 out) from {t4,t6}; {t2,t3} and {t4,t6} are
  # held. phangorn's transferBootstrap gives the middle edge 0 here.
  tree <- ape::read.tree(text = "(t2,t3,((t5,(t4,t6)),t1));")
  expect_identical(transfer_support(reference, list(tree))$node.label, c(NA, 1, 0.5, 1))
  expect_identical(split_support(reference, list(tree))$node.label, c(NA, 1, 0, 1))
  # Two trees: {t1,t4,t6} held by one, one move away in the other.
  expect_identical(transfer_support(reference, list(tree, reference))$node.label,
                   c(NA, 1, 0.75, 1))
  # A star tree holds no split; each index is then p - 1.
  star <- ape::read.tree(text = "(t1,t2,t3,t4,t5,t6);")
  expect_identical(transfer_support(reference, list(star))$node.label, c(NA, 0, 0, 0))
  # On 8 tips, {t1,t2,t3,t4} is two moves (t4 and t5) from {t1,t2,t3,t5},
  # of p - 1 = 3 at most; every cherry is one move from its tree's nearest
  # split, which is as far as a tip's.
  reference <- ape::read.tree(text = "(((t1,t2),(t3,t4)),((t5,t6),(t7,t8)));")
  tree <- ape::read.tree(text = "((t1,t2,t3,t5),(t4,t6,t7,t8));")
  tbe <- transfer_support(reference, list(tree))$node.label
  expect_identical(tbe, c(NA, 1 - 2 / 3, 0, 0, 1 - 2 / 3, 0, 0))
})

test_that("a node with a single child takes its child's split", {
  trees <- list(ape::read.tree(text = "((t1,t3),(t2,t4),(t5,t6));"),
                ape::read.tree(text = "((t1,t2),(t3,t4),(t5,t6));"))
  # node 9 stands above node 10, {t3,t4}
  reference <- ape::read.tree(text = "((t1,t2),((t3,t4)),(t5,t6));")
  expect_identical(transfer_support(reference, trees)$node.label, c(NA, 0.5, 0.5, 0.5, 1))
  expect_identical(split_support(reference, trees)$node.label, c(NA, 0.5, 0.5, 0.5, 1))
  # below a single-child root, node 8 holds every tip: no split
  reference <- ape::read.tree(text = "(((t1,t2),(t3,t4),(t5,t6)));")
  expect_identical(transfer_support(reference, trees)$node.label, c(NA, NA, 0.5, 0.5, 1))
  expect_identical(split_support(reference, trees)$node.label, c(NA, NA, 0.5, 0.5, 1))
})

test_that("the reference's rows may come in any order", {
  set.seed(42)
  labels <- paste0("t", 1:12)
  reference <- tbe_random_tree(labels, share = 0.2)
  trees <- lapply(1:5, function(i) tbe_random_tree(labels, share = 0.3))
  shuffled <- reference
  shuffled$edge <- reference$edge[sample(nrow(reference$edge)), ]
  for (other in list(ape::reorder.phylo(reference, "postorder"), shuffled)) {
    expect_identical(transfer_support(other, trees)$node.label,
                     transfer_support(reference, trees)$node.label)
    expect_identical(split_support(other, trees)$node.label,
                     split_support(reference, trees)$node.label)
  }
})

test_that("an edge every tree holds has support 1, whatever the rest", {
  set.seed(43)
  clade <- ape::read.tree(text = "((a:1,b:1):1,(c:1,d:1):1);")
  labels <- c(letters[1:4], paste0("t", 1:12))
  # A random tree with the clade in place of its tip X.
  with_clade <- function(share) {
    other <- tbe_random_tree(c("X", labels[-(1:4)]), share = share)
    ape::bind.tree(other, clade, where = which(other$tip.label == "X"))
  }
  reference <- with_clade(0)
  trees <- lapply(1:8, function(i) with_clade(0.3))
  held <- match(c("a", "c"), reference$tip.label)
  node <- ape::getMRCA(reference, c("a", "b", "c", "d")) - length(labels)
  for (support in list(transfer_support(reference, trees, threads = 2L),
                       split_support(reference, trees))) {
    expect_identical(support$node.label[node], 1)
    others <- ape::getMRCA(reference, c("a", "b")) - length(labels)
    expect_identical(support$node.label[others], 1)
  }
  # Every split held by every tree: the reference itself, rerooted and
  # with its tips in another order.
  same <- lapply(labels[c(1, 5, 9)], function(l) ape::root(reference, l))
  expect_true(all(transfer_support(reference, same)$node.label[-1] == 1))
  expect_true(all(split_support(reference, same)$node.label[-1] == 1))
})

test_that("a rooted reference gives both root edges the value of their one split", {
  set.seed(47)
  labels <- paste0("t", 1:9)
  reference <- ape::read.tree(text = "((t1,(t2,t3),t4),((t5,t6),(t7,(t8,t9))));")
  trees <- lapply(1:6, function(i) tbe_random_tree(labels, share = 0.2))
  for (support in list(transfer_support(reference, trees), split_support(reference, trees))) {
    label <- support$node.label
    expect_identical(label[1], NA_real_)
    expect_identical(label[2], label[4])
  }
  # A root edge to a tip is a split of light side 1: NA for the transfer
  # support; every tree holds it.
  reference <- ape::read.tree(text = "(t1,((t2,t3),(t4,t5)));")
  trees <- lapply(1:3, function(i) tbe_random_tree(paste0("t", 1:5)))
  expect_identical(transfer_support(reference, trees)$node.label[1:2], c(NA_real_, NA_real_))
  expect_identical(split_support(reference, trees)$node.label[1:2], c(NA, 1))
})

test_that("the thread count does not change the values", {
  set.seed(53)
  labels <- paste0("t", 1:60)
  reference <- tbe_random_tree(labels)
  trees <- c(lapply(1:20, function(i) tbe_random_tree(labels, share = 0.2)),
             lapply(1:20, function(i) tbe_nni(reference, 5)))
  one <- transfer_support(reference, trees, threads = 1L)$node.label
  for (threads in c(2L, 7L, 0L))
    expect_identical(transfer_support(reference, trees, threads = threads)$node.label, one)
})

test_that("a 100,000-tip caterpillar costs heap, not stack", {
  n <- 100000
  labels <- paste0("t", seq_len(n))
  reference <- tbe_caterpillar(labels)
  set.seed(59)
  moved <- labels
  swap <- sample(n, 200)
  moved[swap] <- moved[rev(swap)]
  trees <- list(reference, tbe_caterpillar(moved))
  tbe <- transfer_support(reference, trees, threads = 2L)$node.label
  # Node n + k holds tips k..n: NA at the root and at n + 2 (light side 1).
  expect_length(tbe, n - 1)
  expect_identical(which(is.na(tbe)), c(1L, 2L))
  expect_true(all(tbe[-(1:2)] >= 0.5 & tbe[-(1:2)] <= 1))
  # tips 3..n, held by the other tree when it keeps t1 and t2 at its top
  expect_identical(split_support(reference, trees)$node.label[3],
                   (1 + setequal(moved[1:2], labels[1:2])) / 2)
})

peer_values <- function(set) {
  values <- utils::read.csv(fixture("support-peer-values.csv"))
  values[values$set == set, ]
}

test_that("on RAxML's trees the supports are phangorn's, RAxML's and ape's", {
  ml <- ape::read.tree(shipped("raxml-ml.tre"))
  boot <- ape::read.tree(shipped("raxml-bootstrap.tre"))
  peer <- peer_values("raxml")
  tbe <- transfer_support(ml, boot, threads = 2L)$node.label
  expect_equal(tbe, peer$phangorn_tbe / 100, tolerance = 1e-12)
  expect_true(any(tbe < 0.9, na.rm = TRUE))  # not a set of unanimous splits
  # the file itself, read natively
  expect_identical(transfer_support(ml, shipped("raxml-bootstrap.tre"))$node.label, tbe)
  # RAxML's labelled best tree: its own bootstrap percents, and ape's counts.
  labelled <- ape::read.tree(fixture("support-raxml-bipartitions.tre"))
  fbp <- split_support(labelled, boot)$node.label
  expect_equal(100 * fbp, suppressWarnings(as.numeric(labelled$node.label)),
               tolerance = 1e-12)
  counts <- peer_values("raxml-bipartitions")$prop_clades
  expect_equal(fbp[-1], counts[-1] / length(boot), tolerance = 1e-12)
  expect_true(any(fbp < 0.6, na.rm = TRUE))
})

test_that("on IQ-TREE's trees the transfer support is IQ-TREE's own", {
  labelled <- ape::read.tree(fixture("support-iqtree-tbe.tre"))
  boot <- ape::read.tree(fixture("support-iqtree-bootstrap.tre"))
  tbe <- transfer_support(labelled, boot)$node.label
  # IQ-TREE writes six decimals
  expect_equal(tbe, suppressWarnings(as.numeric(labelled$node.label)), tolerance = 1e-6)
  expect_equal(tbe, tbe_by_definition(labelled, boot), tolerance = 1e-12)
  # phangorn agrees but on node 2, where it misses a split one move away
  # that IQ-TREE and the definition find.
  phangorn <- peer_values("iqtree")$phangorn_tbe / 100
  departs <- which(abs(tbe - phangorn) > 1e-9)
  expect_identical(departs, 2L)
  expect_lt(phangorn[2], tbe[2])
})

test_that("on random sets the supports are phangorn's where it keeps to the definition, and ape's", {
  sets <- tbe_named_trees(fixture("support-random-sets.txt"))
  departures <- integer(0)
  for (k in 1:6) {
    name <- paste0("set", k)
    reference <- sets[[paste0(name, "_reference")]]
    trees <- sets[startsWith(names(sets), paste0(name, "_tree"))]
    peer <- peer_values(name)
    tbe <- transfer_support(reference, trees)$node.label
    defined <- tbe_by_definition(reference, trees)
    expect_equal(tbe, defined, tolerance = 1e-12, label = name)
    phangorn <- peer$phangorn_tbe / 100
    agrees <- abs(phangorn - defined) < 1e-9
    expect_equal(tbe[which(agrees)], phangorn[which(agrees)], tolerance = 1e-12, label = name)
    departures[name] <- sum(!agrees, na.rm = TRUE)
    counts <- ifelse(is.na(peer$prop_clades), 0, peer$prop_clades)
    expect_equal(split_support(reference, trees)$node.label[-1],
                 counts[-1] / length(trees), tolerance = 1e-12, label = name)
  }
  # phangorn 2.11.1 departs from the definition on 7 of 139 edges, all in
  # the independent random sets but one.
  expect_identical(unname(departures), c(0L, 2L, 0L, 4L, 0L, 1L))
})

test_that("bad input stops with the function's name", {
  set.seed(61)
  labels <- paste0("t", 1:6)
  reference <- tbe_random_tree(labels)
  trees <- lapply(1:3, function(i) tbe_random_tree(labels))
  renamed <- reference
  renamed$tip.label[2] <- "x"
  twice <- reference
  twice$tip.label[2] <- twice$tip.label[1]
  small <- ape::read.tree(text = "(a,b,c);")
  cases <- list(
    list(renamed, trees, "the reference tree lacks the tip label \"t[0-9]\" of the trees"),
    list(ape::read.tree(text = "(t1,t2,(t3,t4),(t5,t6,t7));"), trees,
         "the reference tree has the tip label \"t7\" that the trees lack"),
    list(twice, trees, "the reference tree has the tip label \"t1\" more than once"),
    list(ape::read.tree(text = "(t1,t2,(t3,t4));"), trees,
         "the reference tree lacks the tip label \"t[56]\" of the trees"),
    list(small, list(small, small), "the trees need at least 4 tips, not 3"),
    list(trees, trees, "the reference tree is not a phylo object"),
    list(reference, c(trees, list(small)), "tree 4 lacks the tip label"),
    list(reference, list(), "give at least one tree"),
    list(`[[<-`(reference, "Nnode", reference$Nnode - 1L), trees,
         "the reference tree must number its [0-9]+ inner nodes 7 to [0-9]+ and give Nnode"),
    list(`[[<-`(reference, "Nnode", NULL), trees, "the reference tree must number its"),
    # a gap in the numbers: node.label could not say which node is which
    list(`[[<-`(reference, "edge", `[<-`(reference$edge, reference$edge == 8L, 2L * 6L + 1L)),
         trees, "the reference tree must number its [0-9]+ inner nodes 7 to"))
  for (f in c("transfer_support", "split_support")) {
    for (case in cases)
      expect_error(get(f)(case[[1]], case[[2]]), paste0("^", f, ": .*", case[[3]]))
  }
  for (threads in list(-1, 1.5, NA, Inf, 1025, "2", c(1, 2)))
    expect_error(transfer_support(reference, trees, threads = threads),
                 "^transfer_support: threads must be a whole number of 0 or more and at most 1024")
})

test_that("the routine returns the reference as given, with the support as its node labels", {
  support <- function(...) .Call("_Palvetra_supportPhyloCpp", ..., PACKAGE = "Palvetra")
  reference <- ape::read.tree(text = "((t1:1,t2:1):1,(t3:1,t4:1):2,(t5:1,t6:1):1)x;")
  reference$extra <- "kept"
  attr(reference, "order") <- NULL
  other <- ape::read.tree(text = "((t1,t3),(t2,t4),(t5,t6));")
  # the root, then the cherries (p = 2, one move from the other's)
  tbe <- support(reference, list(other, reference), "transfer", "f", 1L, NULL)
  expect_identical(tbe$node.label, c(NA, 0.5, 0.5, 1))
  expect_identical(tbe[names(tbe) != "node.label"], unclass(reference)[names(reference) != "node.label"])
  expect_identical(attributes(tbe), attributes(reference))
  unlabelled <- reference
  unlabelled$node.label <- NULL
  fbp <- support(unlabelled, list(other, reference), "split", "f", 1L, NULL)
  expect_identical(names(fbp), c(names(unlabelled), "node.label"))
  expect_identical(fbp$node.label, c(NA, 0.5, 0.5, 1))
  # A progress function is called with (done, total, seconds) when a call
  # runs long; a short one never calls it.
  expect_identical(support(reference, list(other), "transfer", "f", 1L,
                           function(...) stop("called"))$node.label, c(NA, 0, 0, 1))
  expect_error(support(reference, list(other), "transfer", "f", 1L, "no"),
               "^f: progress must be NULL or a function")
  expect_error(support(reference, list(), "transfer", "f", 1L, NULL), "^f: give at least one tree")
  expect_error(support(reference, list(other), "transfer", "f", NA_integer_, NULL),
               "^f: nThreads must be 0 .* not NA")
  expect_error(support(reference, list(other), "transfer", "f", 2000L, NULL),
               "^f: nThreads must be at most 1024")
  expect_error(support(list(), list(other), "transfer", "f", 1L, NULL),
               "^f: the reference tree is not a phylo object")
})

test_that("a long call stops on Ctrl-C", {
  # 4,000 random trees of 3,000 tips against a random reference: tens of
  # seconds on two threads
  ended <- run_interrupted("set.seed(1); reference <- ape::rtree(3000)
    trees <- rep(list(ape::rtree(3000, tip.label = sample(reference$tip.label))), 4000)
    transfer_support(reference, trees, threads = 2L)", after = 1)
  expect_identical(ended$result, "interrupt")
  expect_lt(ended$seconds, 3)
})
