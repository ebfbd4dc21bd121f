# Set-up commands for a fresh Debian machine:
#   make run    install what is missing, build the release configuration, start the program
#   make test   install what is missing, build the release, sanitizer and fuzz configurations,
#               run every test through CTest, then short bounded fuzz runs
SHELL := /bin/bash
.SHELLFLAGS := -euo pipefail -c
.DEFAULT_GOAL := build

JOBS ?= $(shell nproc)
BENCH_MIN_TIME ?= 0.05
# Xvfb's default 8-bit screen is not enough for Qt's window tests.
XVFB_RUN := xvfb-run -a -s "-screen 0 1920x1080x24"

.PHONY: run test build package bench fuzz format clean deps

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	@if [ -x build/default/app/velmora ]; then \
	    exec build/default/app/velmora; \
	else \
	    echo "Velmora: build/default/app/velmora was not built (configured with VELMORA_BUILD_APP=OFF?)." >&2; \
	    exit 1; \
	fi

test: build
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	$(XVFB_RUN) ctest --preset default -j $(JOBS) --output-on-failure 2>&1 | tee build/default/ctest.log
	ctest --preset asan -j $(JOBS) --output-on-failure 2>&1 | tee build/asan/ctest.log
	bash scripts/run-fuzzers.sh
	@for preset in default asan; do \
	    echo "ctest --preset $$preset:"; \
	    grep -E '^[0-9]+% tests passed|^Total Test time' build/$$preset/ctest.log; \
	done

# The Debian packages velmora and libvelmora-grid-dev, in build/default/packages/.
package: build
	cmake --build --preset default --target package
	@ls build/default/packages/*.deb

# FUZZ_SECONDS=600 make fuzz: every fuzz target for ten minutes each.
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	bash scripts/run-fuzzers.sh

bench: build
	@found=0; \
	for exe in build/default/bench/*; do \
	    [ -f "$$exe" ] && [ -x "$$exe" ] || continue; \
	    found=1; \
	    echo "== $$exe"; \
	    (cd build/default/bench && "./$${exe##*/}" --benchmark_min_time=$(BENCH_MIN_TIME)); \
	done; \
	[ $$found = 1 ] || echo "bench: no benchmark programs built in build/default/bench/"

format:
	git ls-files --cached --others --exclude-standard -z -- '*.cpp' '*.h' '*.hpp' '*.cc' \
	    | xargs -0 -r clang-format -i

clean:
	rm -rf build
