# Set-up, demo, tests, checks and benchmarks. The package is installed into
# a library inside the checkout, so nothing outside it is touched but the
# Debian packages.
RLIB := $(CURDIR)/.rlib
RSCRIPT := R_LIBS=$(RLIB) Rscript
DEPS := r-base-dev r-cran-rcpp r-cran-testthat r-cran-ape r-cran-future r-cran-future.apply \
  r-cran-knitr r-cran-rmarkdown pandoc qpdf
BENCH_DEPS := r-cran-phangorn r-cran-distory raxml phylip python3-biopython mrbayes beast2-mcmc \
  python3-dendropy iqtree
JOBS := $(shell nproc 2>/dev/null || echo 2)
SOURCES := $(shell find src R -name '*.cpp' -o -name '*.h' -o -name '*.R') \
  $(shell find man inst -type f) src/Makevars DESCRIPTION NAMESPACE
HEADERS := $(shell find src -name '*.h')
STAMP := $(RLIB)/.installed

.PHONY: deps install demo test check sanitize fuzz bench bench-deps clean

deps:
	@sh tools/install-debian-packages.sh $(DEPS)

# Objects stay in src/ between runs, so only changed sources recompile; a
# changed header (or Makevars) recompiles everything, since R's build
# does not track header dependencies.
install: deps $(STAMP)

$(STAMP): $(SOURCES)
	@mkdir -p $(RLIB)
	@if [ -f $(STAMP) ] && [ -n "$$(find $(HEADERS) src/Makevars -newer $(STAMP))" ]; then \
	  find src -name '*.o' -delete; fi
	@echo "Installing Palvetra into $(RLIB)"
	@MAKEFLAGS=-j$(JOBS) R CMD INSTALL --no-multiarch --library=$(RLIB) . \
	  >$(RLIB)/install.log 2>&1 || { cat $(RLIB)/install.log; exit 1; }
	@touch $(STAMP)

demo: install
	@$(RSCRIPT) inst/scripts/demo.R

test: install
	@$(RSCRIPT) tools/run-tests.R

# R CMD check on the built tarball; fails on any ERROR or WARNING.
check: deps
	@sh tools/check-package.sh $(JOBS)

# The whole suite against a build instrumented with ASan and UBSan, in a
# library of its own; any sanitizer report fails it.
sanitize: deps
	@sh tools/sanitize.sh $(JOBS)

# Malformed-input campaign in child processes (not part of CI).
fuzz: install
	@$(RSCRIPT) tools/fuzz.R

bench-deps:
	@sh tools/install-debian-packages.sh $(DEPS) $(BENCH_DEPS)

bench: install bench-deps
	@for b in bench/*.R; do echo "== $$b"; $(RSCRIPT) $$b || exit 1; done

clean:
	rm -rf $(RLIB) .sanitize .check
	find src -name '*.o' -delete; rm -f src/*.so
