# Generated malformed input for every routine: each call ends in a sound
# result or an R error naming the routine. Under `make sanitize` this is
# also the memory-error test.
test_that("malformed input ends in a sound result or a clear error", {
  set.seed(20261220)
  families <- malformed_families()
  for (name in names(families)) {
    family <- families[[name]]
    for (method in family$routines) {
      faults <- character(0)
      for (i in seq_len(switch(name, edge = 400, exported = 100, 150))) {
        args <- suppressWarnings(family$draw(method))  # mutations may warn
        fault <- judge_malformed_call(family, method, args)
        if (!is.null(fault)) faults <- union(faults, fault)
      }
      expect_identical(faults, character(0), label = method)
    }
  }
})
