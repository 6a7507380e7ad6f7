# The two commands of the README: `make play` and `make check`. Both install
# what is missing first, so they work as written on a fresh Debian 12 machine.
# `make install`, `make uninstall` and `make deb` install the game or build
# its Debian package.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
# The tests of the loading workers, run once more under ThreadSanitizer.
TSAN_TESTS := work_ahead_test image_loading_test mesh_layers_test
FUZZ_BUILD ?= build-fuzz
FUZZ_RUNS  ?= 100000
FUZZ_TIME  ?= 0
JOBS       ?= $(shell nproc)
# The test server never resets: a server resets when its last client leaves
# and drops a connection made meanwhile, so one test's start would race with
# the last one's end.
XVFB       := xvfb-run -a -s "-screen 0 1280x1024x24 -noreset"
space      := $(subst ,, )
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all deps build play check check-normal check-asan check-tsan check-fuzz check-package \
        fuzz fuzz-build install uninstall deb clean

all: build

deps:
	@sh scripts/install_deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

play: build
	sh scripts/play.sh $(BUILD)

# The tests run twice: as built for play, and with AddressSanitizer and
# UndefinedBehaviorSanitizer so memory faults surface where they are made;
# the loading workers' tests a third time, with ThreadSanitizer.
check: check-normal check-asan check-tsan check-fuzz check-package

check-normal: build
	cd $(BUILD) && SDL_AUDIODRIVER=dummy $(XVFB) ctest --output-on-failure

check-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMOK_SANITIZE=ON -DMOK_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp $(XVFB) ctest --output-on-failure

# Only the engine's libraries and the workers' tests are built for it.
check-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMOK_SANITIZE_THREAD=ON -DMOK_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS)
	cd $(TSAN_BUILD) && SDL_AUDIODRIVER=dummy \
	    TSAN_OPTIONS=suppressions=$(CURDIR)/tests/tsan.supp $(XVFB) \
	    ctest --output-on-failure -R '^($(subst $(space),|,$(TSAN_TESTS)))$$'

# The fuzz targets, built by clang with the sanitizers. `make check` runs each
# for FUZZ_RUNS executions from a fixed seed and fails on any finding; `make
# fuzz` runs them all at once for FUZZ_TIME seconds each (0: until stopped).
fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DMOK_FUZZ=ON -DMOK_TESTS=OFF -DMOK_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target mok_fuzzers

check-fuzz: fuzz-build
	sh scripts/run_fuzz.sh $(FUZZ_BUILD) runs $(FUZZ_RUNS)

fuzz: fuzz-build
	sh scripts/run_fuzz.sh $(FUZZ_BUILD) time $(FUZZ_TIME)

# The package builds from a copy of the tree; lintian's errors fail it.
check-package: deb

# The program, its data, desktop entry, icons, metainfo and manual page below
# PREFIX (and DESTDIR). The list of the files installed, DESTDIR included,
# stays in the build folder for uninstall.
install: deps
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

deb: deps
	sh scripts/build_deb.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD)
