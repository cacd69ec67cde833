# Runs the testthat suite against the installed package and fails the
# process when any test fails.
library(testthat)
library(Palvetra)
test_dir("tests/testthat", package = "Palvetra", load_package = "installed",
         reporter = ProgressReporter$new(show_praise = FALSE),
         stop_on_failure = TRUE)
