# Set-up, demo, tests and benchmarks. The package is installed into a
# library inside the checkout, so nothing outside it is touched but the
# Debian packages.
RLIB := $(CURDIR)/.rlib
RSCRIPT := R_LIBS=$(RLIB) Rscript
DEPS := r-base-dev r-cran-rcpp r-cran-testthat
BENCH_DEPS := r-cran-ape r-cran-phangorn r-cran-distory raxml phylip

.PHONY: deps install demo test check bench bench-deps clean

deps:
	@sh tools/install-debian-packages.sh $(DEPS)

install: deps
	@mkdir -p $(RLIB)
	@echo "Installing Palvetra into $(RLIB)"
	@R CMD INSTALL --preclean --no-multiarch --library=$(RLIB) . >$(RLIB)/install.log 2>&1 \
	  || { cat $(RLIB)/install.log; exit 1; }

demo: install
	@$(RSCRIPT) inst/scripts/demo.R

test: install
	@$(RSCRIPT) tools/run-tests.R

check: deps
	rm -rf .check && mkdir -p .check
	cd .check && R CMD build .. && _R_CHECK_FORCE_SUGGESTS_=false R CMD check --no-manual Palvetra_*.tar.gz

bench-deps:
	@sh tools/install-debian-packages.sh $(DEPS) $(BENCH_DEPS)

bench: install bench-deps
	@for b in bench/*.R; do echo "== $$b"; $(RSCRIPT) $$b || exit 1; done

clean:
	rm -rf $(RLIB) .check src/*.o src/*/*.o src/*.so
