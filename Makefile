# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
GENERATOR  ?= Ninja
ARGS       ?=
JOBS       ?= $(shell nproc)

.PHONY: all deps build build-asan build-fuzz run test test-asan test-plain test-fuzz fuzz bench bench-e2e bench-window package install clean

all: build

deps:
	@bash scripts/install-deps

# Each tree is configured once; later builds leave it to the build tool, which configures
# again by itself when a CMakeLists.txt changed. So `make install` and `make package` after a
# build compile nothing and configure nothing.
$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(ASAN_BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVARNOOK_SANITIZE=ON \
	    -DVARNOOK_BENCHMARKS=OFF

# libFuzzer needs clang; this tree holds only the frame, the engines and the fuzz targets.
$(FUZZ_BUILD)/CMakeCache.txt: | deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G $(GENERATOR) \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOOK_FUZZ=ON -DVARNOOK_FUZZ_SECONDS=5

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)

build-fuzz: deps $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && ./Varnook $(ARGS)

# A few seconds of each fuzz target, then the sanitizer run, and the plain run last, so that
# ctest's summary closes the output.
test: build build-asan build-fuzz
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-fuzz: build-fuzz
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS (default ten minutes), one after the other.
fuzz: build-fuzz
	cmake -S . -B $(FUZZ_BUILD) -DVARNOOK_FUZZ_SECONDS=$(FUZZ_SECONDS)
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure
	cmake -S . -B $(FUZZ_BUILD) -DVARNOOK_FUZZ_SECONDS=5

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: build-asan
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) --target benchmarks

# One search of every real plug-in against imitated services in a private network namespace
# (root); `make bench-e2e ARGS='--runs 9'` passes options on.
bench-e2e: build
	BUILD=$(abspath $(BUILD)) bash bench/e2e/run $(ARGS)

# The window's searches, Find to every engine's first request, against the same imitated
# services (root); `make bench-window ARGS='--runs 5'` passes options on.
bench-window: build
	BUILD=$(abspath $(BUILD)) bash bench/window_search/run $(ARGS)

# The Debian package: $(BUILD)/varnook_<version>-1_amd64.deb.
package: build
	cmake --build $(BUILD) --target package

# Installs into PREFIX (default /usr/local), or under DESTDIR when it is set.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
