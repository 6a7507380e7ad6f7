# The two commands of the README: `make play` and `make check`. Both install
# what is missing first, so they work as written on a fresh Debian 12 machine.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
XVFB       := xvfb-run -a -s "-screen 0 1280x1024x24"

.PHONY: all deps build play check check-normal check-asan clean

all: build

deps:
	@sh scripts/install_deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

play: build
	sh scripts/play.sh $(BUILD)

# The tests run twice: as built for play, and with AddressSanitizer and
# UndefinedBehaviorSanitizer so memory faults surface where they are made.
check: check-normal check-asan

check-normal: build
	cd $(BUILD) && SDL_AUDIODRIVER=dummy $(XVFB) ctest --output-on-failure

check-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMOK_SANITIZE=ON -DMOK_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp $(XVFB) ctest --output-on-failure

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
