# Support of a reference tree's edges from bootstrap trees: the transfer
# bootstrap expectation and Felsenstein's bootstrap proportions, each
# returned as the reference's node.label (entry k for node nTip + k, the
# edge above it).

# The bootstrap trees as the edge-matrix routines read them, and the
# reference's edge matrix with its tips numbered in their label order (its
# inner nodes keep their numbers, so results index the reference's nodes).
support_input <- function(tree, trees, caller) {
  if (!inherits(tree, "phylo"))
    stop(caller, ": tree must be a phylo object (the reference tree)",
         call. = FALSE)
  input <- edge_input(trees, caller, rooted = TRUE)
  n <- input$n
  if (n < 4L)
    stop(caller, ": the trees need at least 4 tips, not ", n, call. = FALSE)
  own <- tree$tip.label
  number <- match(own, input$labels)
  if (length(own) != n || anyNA(number) || anyDuplicated(number)) {
    dup <- own[duplicated(own)]
    missing <- setdiff(input$labels, own)
    extra <- setdiff(own, input$labels)
    problem <- if (length(dup)) {
      paste0("has the tip label \"", dup[1L], "\" more than once")
    } else if (length(missing)) {
      paste0("lacks the tip label \"", missing[1L], "\" of the trees")
    } else {
      paste0("has the tip label \"", extra[1L], "\" that the trees lack")
    }
    stop(caller, ": the reference tree's tips differ from the trees': it ",
         problem, call. = FALSE)
  }
  edge <- tree$edge
  tip <- edge <= n
  edge[tip] <- number[edge[tip]]
  storage.mode(edge) <- "integer"
  list(edge = edge, input = input)
}

# One value per inner node of `tree` from the routine's values (the nodes
# it numbers up to the largest in the edge matrix). A node with a single
# child has its child's split: it takes the child's value, or `tip_value`
# when the child is a tip. The root has no edge above it, and the nodes of
# a single-child chain at the root hold every tip, no split: NA.
support_labels <- function(tree, values, tip_value) {
  n <- length(tree$tip.label)
  values <- values[seq_len(tree$Nnode)]
  edge <- tree$edge
  degree <- tabulate(edge[, 1L], n + tree$Nnode)
  single <- which(degree == 1L)
  if (length(single)) {
    below <- ape::reorder.phylo(tree, "postorder")$edge[, 2L]
    single <- single[order(match(single, below), na.last = TRUE)]
    for (v in single) {
      child <- edge[edge[, 1L] == v, 2L]
      values[v - n] <- if (child <= n) tip_value else values[child - n]
    }
  }
  v <- setdiff(edge[, 1L], edge[, 2L])
  repeat {
    values[v - n] <- NA_real_
    if (degree[v] != 1L) break
    v <- edge[edge[, 1L] == v, 2L]
    if (v <= n) break
  }
  values
}

transfer_support <- function(tree, trees, threads = 1L) {
  caller <- "transfer_support"
  threads <- bhv_count(threads, "threads", caller, 0L, 1024L)
  prepared <- support_input(tree, trees, caller)
  input <- prepared$input
  progress <- if (interactive()) bhv_progress()
  if (!is.null(progress)) on.exit(progress$close())
  values <- .Call("_Palvetra_transferSupportCpp", prepared$edge, input$edges,
                  input$n, threads, progress$update, PACKAGE = "Palvetra")
  tree$node.label <- support_labels(tree, values, NA_real_)
  tree
}

split_support <- function(tree, trees) {
  caller <- "split_support"
  prepared <- support_input(tree, trees, caller)
  input <- prepared$input
  count <- .Call("_Palvetra_cladeSupportCpp", input$edges, input$n,
                 prepared$edge, TRUE, PACKAGE = "Palvetra")
  tree$node.label <- support_labels(tree, count / length(input$edges), 1)
  tree
}
