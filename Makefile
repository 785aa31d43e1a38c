# Brindle - set-up, build, test and run in one place.
#   make test   install what is missing, build, run the suite, again under ASan + UBSan, the
#               thread-safety suite under TSan, each fuzz target for TEST_FUZZ_SECONDS on its corpus, then
#               the source checks (tidy-check, format-check)
#   make run    install what the workbench needs, build the workbench alone and start it (needs a display)
#   make bench  Release build of the benchmarks, run side by side with the peers
#   make fuzz   build the fuzz targets with clang and run each for FUZZ_SECONDS
#   make format rewrite the C++ sources as .clang-format lays them out (make format-check: no change wanted)
#   make tidy-check  clang-tidy over the sources (.clang-tidy), no finding wanted; make test runs both checks

SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
FUZZ_SECONDS ?= 60
TEST_FUZZ_SECONDS ?= 10

# Debian packages: what building and starting the workbench needs, then what the tests and tools add.
RUN_PACKAGES := cmake make g++ pkg-config qt6-base-dev libqt6svg6 fonts-dejavu-core
TEST_PACKAGES := desktop-file-utils libgtest-dev libgmock-dev libbenchmark-dev libfast-float-dev clang libclang-rt-14-dev locales \
                 libcli11-dev gawk python3-dev pybind11-dev python3-numpy python3-pytest python3-pandas python3-dask \
                 python3-distributed python3-parse clang-format-14 clang-tidy-14
PACKAGES := $(RUN_PACKAGES) $(TEST_PACKAGES)

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
export ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS ?= halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0
export TSAN_OPTIONS ?= halt_on_error=1:second_deadlock_stack=1

.PHONY: deps deps-run configure build test test-plain test-asan test-tsan test-fuzz run need-display \
        bench fuzz fuzz-build format format-check tidy-check clean

# $(call install-missing,<packages>): apt-get installs those of <packages> that are not installed.
define install-missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install-missing,$(PACKAGES))

deps-run:
	$(call install-missing,$(RUN_PACKAGES))

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLE_WERROR=ON -DBRINDLE_TESTS=ON -DBRINDLE_BENCH=ON -DBRINDLE_WORKBENCH=ON \
	  -DBRINDLE_CLI=ON -DBRINDLE_PYTHON=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DBRINDLE_SANITIZE=address,undefined -DBRINDLE_WERROR=ON \
	  -DBRINDLE_TESTS=ON -DBRINDLE_CLI=ON -DBRINDLE_WORKBENCH=ON -DBRINDLE_BENCH=OFF -DBRINDLE_PYTHON=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The Python module stays out of the sanitizer builds: the interpreter would need their run-time
# preloaded, and they would then report the interpreter's own allocations.
# ThreadSanitizer needs a process of its own, so the thread-safety suite runs in a build of its own.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLE_SANITIZE=thread -DBRINDLE_WERROR=ON \
	  -DBRINDLE_TESTS=ON -DBRINDLE_CLI=ON -DBRINDLE_BENCH=OFF -DBRINDLE_WORKBENCH=OFF -DBRINDLE_PYTHON=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && ctest --output-on-failure -j $(JOBS) -R '^threads\.' --no-tests=error

test-fuzz: fuzz-build
	bash fuzz/run_all.sh $(FUZZ_BUILD) $(TEST_FUZZ_SECONDS)

# The source checks: the layout (tools/format-check) and clang-tidy over the plain build's compile
# commands (tools/tidy-check), each over the files tools/cxx-sources lists.
format-check:
	$(call install-missing,clang-format-14)
	tools/format-check $(JOBS)

format:
	$(call install-missing,clang-format-14)
	tools/format-check --fix $(JOBS)

tidy-check: build
	tools/tidy-check $(BUILD) $(JOBS)

test: test-plain test-asan test-tsan test-fuzz tidy-check format-check

# The workbench alone: a build folder made here leaves the tests and benchmarks
# out (and what they need uninstalled); one that make test made keeps them.
run: need-display deps-run
	cmake -S . -B $(BUILD) -DBRINDLE_WORKBENCH=ON \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=OFF)
	cmake --build $(BUILD) -j $(JOBS) --target brindle_workbench
	$(BUILD)/src/workbench/brindle

# The workbench opens a window; with no display to open it on, Qt would abort at start.
need-display:
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY$$QT_QPA_PLATFORM" ]; then \
	  echo "make run: the workbench needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set." >&2; \
	  echo "  Run it in a desktop session, or under a virtual display: xvfb-run make run (Debian package xvfb)," >&2; \
	  echo "  or with no window at all: QT_QPA_PLATFORM=offscreen make run (stop it with Ctrl-C)." >&2; \
	  exit 1; \
	fi

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBRINDLE_TESTS=OFF -DBRINDLE_WORKBENCH=OFF -DBRINDLE_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	$(BENCH_BUILD)/bench/brindle_bench

# The fuzz targets and the library they drive, built with clang under ASan + UBSan.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DBRINDLE_SANITIZE=address,undefined -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=OFF -DBRINDLE_WORKBENCH=OFF -DBRINDLE_FUZZ=ON \
	  -DBRINDLE_PYTHON=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	bash fuzz/run_all.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
