# Checks of the exported functions' scalar arguments, each stopping with an
# error that names the function.

# Stops unless `value` is TRUE or FALSE.
check_flag <- function(value, name, caller) {
  if (!is.logical(value) || length(value) != 1L || is.na(value))
    stop(caller, ": ", name, " must be TRUE or FALSE", call. = FALSE)
  value
}

# A single whole number in [lowest, highest], as an integer.
check_count <- function(value, name, caller, lowest,
                        highest = .Machine$integer.max) {
  if (!is.numeric(value) || length(value) != 1L || is.na(value) ||
      !is.finite(value) || value != round(value) || value < lowest ||
      value > highest)
    stop(caller, ": ", name, " must be a whole number of ", lowest, " or more",
         if (highest < .Machine$integer.max) paste(" and at most", highest),
         call. = FALSE)
  as.integer(value)
}

# rooted = TRUE, FALSE or NULL (NA for the native routines: rooted when
# ape calls every tree rooted).
check_rooted <- function(rooted, caller) {
  if (is.null(rooted)) return(NA)
  if (!is.logical(rooted) || length(rooted) != 1L || is.na(rooted))
    stop(caller, ": rooted must be TRUE, FALSE or NULL", call. = FALSE)
  rooted
}

# parallel = "threads" or "future" (the first when not chosen).
check_parallel <- function(parallel, caller) {
  choices <- c("threads", "future")
  if (identical(parallel, choices)) return("threads")
  if (!is.character(parallel) || length(parallel) != 1L || !(parallel %in% choices))
    stop(caller, ": parallel must be \"threads\" or \"future\"", call. = FALSE)
  parallel
}

# A number in [0, 1].
check_fraction <- function(value, name, caller) {
  if (!is.numeric(value) || length(value) != 1L || is.na(value) || value < 0 || value > 1)
    stop(caller, ": ", name, " must be a number between 0 and 1", call. = FALSE)
  value
}
