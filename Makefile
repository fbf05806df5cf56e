# make run: build and start the program; make test: install what is missing, build, run every test,
# the same suite once more under AddressSanitizer and UndefinedBehaviorSanitizer, the install and
# package check, and every fuzz target on its seeds and for a fixed number of executions from a
# fixed seed, the four side by side.
# make install / make uninstall: the program, its exact stage and its manual page under PREFIX
# (default /usr/local), below DESTDIR when it is set; make deb: the Debian package, installing to /usr.
JOBS ?= $(shell nproc)
# Tests at a time: most of them wait on a program at a terminal, few keep a core busy.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 8 )))
CMAKE ?= cmake
CPACK ?= cpack
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: run build install uninstall deb test test-plain test-install test-sanitize test-fuzz bench fuzz \
	check-valgrind check-reproducible bench-hardening clean

run: build
	./build/release/bin/wurzelix

# The build folder 755 whatever the umask, as the build makes the folders below it.
build:
	@./scripts/install-deps.sh
	@mkdir -p build && chmod 755 build
	$(CMAKE) -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DWURZELIX_TESTS=OFF >/dev/null
	$(CMAKE) --build build/release -j $(JOBS) --target wurzelix

# First whether the program would load its stage where it goes (scripts/check-install-target.sh).
install: build
	@./scripts/check-install-target.sh "$(DESTDIR)$(PREFIX)"
	DESTDIR="$(DESTDIR)" $(CMAKE) --install build/release --prefix "$(PREFIX)" --strip

uninstall: build
	CMAKE="$(CMAKE)" ./scripts/uninstall.sh build/release "$(DESTDIR)" "$(PREFIX)"

# The package's times are the last commit's (or the changelog's outside a git checkout) unless
# SOURCE_DATE_EPOCH says otherwise: one commit gives the same package wherever it is built.
deb: build
	./scripts/install-deps.sh deb
	cd build/release && SOURCE_DATE_EPOCH="$${SOURCE_DATE_EPOCH:-$$(../../scripts/source-date-epoch.sh)}" $(CPACK) -G DEB

# The four stages below side by side (scripts/run-tests.sh), each with its log and its time.
test:
	JOBS=$(JOBS) ./scripts/run-tests.sh

test-plain:
	./scripts/install-deps.sh
	$(CMAKE) -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	$(CMAKE) --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(TEST_JOBS)

# Installs into a temporary folder and builds the package, then runs the program from both.
test-install:
	./scripts/install-deps.sh deb man lintian
	./scripts/check-install.sh

test-sanitize:
	./scripts/install-deps.sh
	$(CMAKE) -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DWURZELIX_SANITIZE=ON >/dev/null
	$(CMAKE) --build build/sanitize -j $(JOBS)
	cd build/sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 ctest --output-on-failure -j $(TEST_JOBS)

bench:
	./scripts/install-deps.sh bench
	$(CMAKE) -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DWURZELIX_TESTS=OFF -DWURZELIX_BENCH=ON >/dev/null
	$(CMAKE) --build build/bench -j $(JOBS)
	./scripts/run-benchmarks.sh build/bench

# What each hardening measure costs in the root finder's and the first screen's benchmarks.
bench-hardening:
	./scripts/install-deps.sh bench
	JOBS=$(JOBS) ./scripts/bench-hardening.sh

# libFuzzer targets (clang), each run for FUZZ_SECONDS (default 60).
fuzz:
	./scripts/install-deps.sh fuzz
	FUZZ_SECONDS=$(or $(FUZZ_SECONDS),60) JOBS=$(JOBS) ./scripts/fuzz.sh

# The check of every fuzz target that make test ends with: each seed of tests/fuzz/corpus once,
# then each target's own number of executions (TEST_FUZZ_RUNS sets one for all) from
# TEST_FUZZ_SEED. The same sources run the same inputs, so a finding fails this change and no
# other; the open-ended search is make fuzz. A finding fails it.
TEST_FUZZ_RUNS ?= default
TEST_FUZZ_SEED ?= 1
test-fuzz:
	./scripts/install-deps.sh fuzz
	FUZZ_RUNS=$(TEST_FUZZ_RUNS) FUZZ_SEED=$(TEST_FUZZ_SEED) JOBS=$(JOBS) ./scripts/fuzz.sh

clean:
	rm -rf build

# One run through a pipe and one on a terminal under valgrind's memcheck; an error or a leak fails.
check-valgrind:
	./scripts/install-deps.sh valgrind
	$(CMAKE) -S . -B build/valgrind -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWURZELIX_TESTS=ON >/dev/null
	$(CMAKE) --build build/valgrind -j $(JOBS) --target wurzelix e2e_tests
	./scripts/check-valgrind.sh build/valgrind/bin/wurzelix
	./build/valgrind/bin/e2e_tests --gtest_also_run_disabled_tests --gtest_filter='Memcheck.*'

# Two builds of this tree's files in two scratch folders of different names, with the time of the
# last commit: the packages must be byte for byte the same.
check-reproducible:
	./scripts/install-deps.sh deb
	JOBS=$(JOBS) ./scripts/check-reproducible.sh
