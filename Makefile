# The README's commands: `make play` builds the game and starts it, `make
# check` runs every test and `make test` the quick part of them. Each first
# installs what it needs and nothing more (scripts/install_deps.sh), so they
# work as written on a fresh Debian 12 machine. `make install`, `make
# uninstall` and `make deb` install the game or build its Debian package;
# `make screenshot` renews the README's picture of play.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
# The tests of the loading workers, run once more under ThreadSanitizer.
TSAN_TESTS := work_ahead_test image_loading_test mesh_layers_test audio_loading_test
FUZZ_BUILD ?= build-fuzz
FUZZ_RUNS  ?= 100000
FUZZ_TIME  ?= 0
JOBS       ?= $(shell nproc)
# Tests run side by side, each on an X server of its own; the end-to-end
# ones spend most of their time waiting for the game they drive.
TEST_JOBS  ?= 4
CTEST      := ctest --output-on-failure -j $(TEST_JOBS)
space      := $(subst ,, )
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all deps-play deps-check build build-check play test check test-normal check-normal \
        build-shipped test-shipped \
        build-asan test-asan check-asan check-tsan fuzz-build check-fuzz fuzz test-package \
        check-package install uninstall deb screenshot clean

all: build

deps-play:
	@sh scripts/install_deps.sh play

deps-check:
	@sh scripts/install_deps.sh check

# The game and its asset maker alone; the tests and benchmarks are left out,
# and a later `make check` adds them to the same build folder.
build: deps-play
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOK_TESTS=OFF -DMOK_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS) --target mok mok_assets

play: build
	sh scripts/play.sh $(BUILD)

# Everything of the plain build: the game, the tests and the benchmarks.
build-check: deps-check
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOK_TESTS=ON -DMOK_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

# The quick loop: the plain build's tests without the end-to-end ones.
test: build-check
	cd $(BUILD) && $(CTEST) -LE e2e

# Every test, in stages that overlap where they can (scripts/check.sh): the
# game as built for play, driven by the end-to-end tests, with the scripted
# sessions and the benchmarks built beside it; every test with
# AddressSanitizer and UndefinedBehaviorSanitizer, so memory faults surface
# where they are made (the unit tests are built and run there only: the
# plain build's copy of them is `make test`); the loading workers' tests with
# ThreadSanitizer; the fuzz targets; and the package, with the end-to-end
# test of what a player reads run on it. The targets below run one stage each.
check: deps-check
	sh scripts/check.sh

# A build that runs beside tests takes the cores at a low priority: make
# check gives LOW as "nice -n 15".
LOW ?=

test-normal:
	cd $(BUILD) && $(CTEST)

# make check's plain build: the game, its asset maker, the end-to-end tests,
# the scripted sessions and the benchmarks.
build-shipped: deps-check
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOK_TESTS=ON -DMOK_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target mok mok_assets mok_e2e_tests goal_reach_test \
	    mok_benches

test-shipped:
	cd $(BUILD) && $(CTEST) -L 'e2e|balance'

check-normal: build-check test-normal

build-asan: deps-check
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMOK_SANITIZE=ON -DMOK_BENCH=OFF
	$(LOW) cmake --build $(ASAN_BUILD) -j $(JOBS)

# The scripted sessions of the balance label run in the plain build only.
test-asan:
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp $(CTEST) -LE balance

check-asan: build-asan test-asan

# Only the engine's libraries and the workers' tests are built for it.
check-tsan: deps-check
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMOK_SANITIZE_THREAD=ON -DMOK_BENCH=OFF
	$(LOW) cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS=suppressions=$(CURDIR)/tests/tsan.supp \
	    $(LOW) $(CTEST) -R '^($(subst $(space),|,$(TSAN_TESTS)))$$'

# The fuzz targets, built by clang with the sanitizers. `make check` runs each
# for FUZZ_RUNS executions from a fixed seed and fails on any finding; `make
# fuzz` runs them all at once for FUZZ_TIME seconds each (0: until stopped).
fuzz-build: deps-check
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DMOK_FUZZ=ON -DMOK_TESTS=OFF -DMOK_BENCH=OFF
	$(LOW) cmake --build $(FUZZ_BUILD) -j $(JOBS) --target mok_fuzzers

check-fuzz: fuzz-build
	$(LOW) sh scripts/run_fuzz.sh $(FUZZ_BUILD) runs $(FUZZ_RUNS)

fuzz: fuzz-build
	sh scripts/run_fuzz.sh $(FUZZ_BUILD) time $(FUZZ_TIME)

# The package builds from a copy of the tree; lintian's errors fail it. The
# game it installs is then played from an empty folder: what a player reads
# must show.
test-package:
	cd $(BUILD) && MOK_TEST_DEB="$$(ls $(CURDIR)/$(BUILD)/mok_*.deb)" $(CTEST) -R '^shipped_e2e_test$$'

check-package: deb build-check test-package

# The program, its data, desktop entry, icons, metainfo and manual page below
# PREFIX (and DESTDIR). The list of the files installed, DESTDIR included,
# stays in the build folder for uninstall.
install: deps-play
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS) --target mok mok_assets
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt > $(BUILD)/installed_files.txt

uninstall:
	@test -f $(BUILD)/installed_files.txt || { echo "uninstall: nothing installed from $(BUILD)"; exit 1; }
	xargs -d '\n' rm -f < $(BUILD)/installed_files.txt
	@# The game's own data folders go too, once empty.
	for d in $$(sed -n 's|/mok_datos/[^/]*$$||p' $(BUILD)/installed_files.txt | sort -u); do \
	    rmdir "$$d/mok_datos" "$$d" 2>/dev/null || true; done
	rm -f $(BUILD)/installed_files.txt

deb: deps-check
	$(LOW) sh scripts/build_deb.sh $(BUILD)

# The README's picture: the game as built, played for a moment under Xvfb.
screenshot: build
	sh scripts/play.sh $(BUILD) docs/mok_play.png

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD) build-logs
