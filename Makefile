# Brindle - set-up, build, test and run in one place.
#   make test   install what is missing, build, run the suite, then again under ASan + UBSan,
#               then each fuzz target for TEST_FUZZ_SECONDS on its corpus
#   make run    build and start the workbench
#   make bench  Release build of the benchmarks, run side by side with the peers
#   make fuzz   build the fuzz targets with clang and run each for FUZZ_SECONDS

SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_SECONDS ?= 60
TEST_FUZZ_SECONDS ?= 10

# Debian packages the build, the tests and the tools need.
PACKAGES := cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
            qt6-base-dev fonts-dejavu-core libfast-float-dev clang libclang-rt-14-dev locales \
            libcli11-dev gawk

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
SAN_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
export ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS ?= halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0

.PHONY: deps configure build test test-plain test-asan test-fuzz run bench fuzz fuzz-build clean

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DBRINDLE_BENCH=OFF \
	  "-DCMAKE_CXX_FLAGS=$(SAN_FLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=$(SAN_FLAGS)"
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

test-fuzz: fuzz-build
	bash fuzz/run_all.sh build-fuzz $(TEST_FUZZ_SECONDS)

test: test-plain test-asan test-fuzz

run: build
	$(BUILD)/src/workbench/brindle

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBRINDLE_TESTS=OFF -DBRINDLE_WORKBENCH=OFF -DBRINDLE_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	build-bench/bench/brindle_bench

# The fuzz targets and the library they drive, built with clang under ASan + UBSan.
fuzz-build: deps
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=OFF -DBRINDLE_WORKBENCH=OFF -DBRINDLE_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)

fuzz: fuzz-build
	bash fuzz/run_all.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench build-fuzz
