# The studio's build: core.wasm (Emscripten) -> front end (Vite) -> native back end, tests and
# the desktop shell (CMake + Ninja). Every step is incremental.
SHELL := /bin/bash
.DEFAULT_GOAL := build

NATIVE := build/native
WASM := build/wasm
CORE_JS := frontend/src/core/generated/core.js
CORE_WASM := frontend/src/core/generated/core.wasm
DIST := frontend/dist/index.html
# Debian's emscripten runs its JS optimiser with the machine's node, which finds Debian's node
# modules only through NODE_PATH.
EMENV := NODE_PATH=/usr/share/nodejs
# Builds of other checkouts (a clean clone, a second work tree) share the compiler cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
E2E_FLAGS ?=

.PHONY: deps build run test test-cpp test-sanitize test-frontend test-e2e test-package package bench fuzz clean
ASAN := build/asan

deps:
	@scripts/install-deps

# --- core.wasm ---------------------------------------------------------------------------
$(WASM)/build.ninja: core/CMakeLists.txt core/wasm/CMakeLists.txt cmake/nlohmann.cmake
	$(EMENV) emcmake cmake -S core -B $(WASM) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null

wasm: deps $(WASM)/build.ninja
	@$(EMENV) cmake --build $(WASM)
	@mkdir -p $(dir $(CORE_JS))
	@cmp -s $(WASM)/wasm/core.js $(CORE_JS) || cp $(WASM)/wasm/core.js $(CORE_JS)
	@cmp -s $(WASM)/wasm/core.wasm $(CORE_WASM) || cp $(WASM)/wasm/core.wasm $(CORE_WASM)

# --- front end ---------------------------------------------------------------------------
FRONTEND_SOURCES := $(shell find frontend/src frontend/public frontend/guides -type f 2>/dev/null) \
	frontend/index.html frontend/vite.config.ts frontend/package-lock.json frontend/tsconfig.json

# The status bar shows the commit the front end was built from: a new commit rebuilds it.
COMMIT_STAMP := build/commit.stamp
$(shell mkdir -p build; c=$$(git rev-parse --short HEAD 2>/dev/null || echo unknown); \
  [ "$$(cat $(COMMIT_STAMP) 2>/dev/null)" = "$$c" ] || echo "$$c" > $(COMMIT_STAMP))

$(DIST): $(FRONTEND_SOURCES) $(CORE_JS) $(CORE_WASM) $(COMMIT_STAMP)
	cd frontend && npm run --silent build
	@touch $(DIST)

frontend: wasm $(DIST)

# --- native ------------------------------------------------------------------------------
$(NATIVE)/build.ninja: CMakeLists.txt
	cmake -S . -B $(NATIVE) -G Ninja -DMARROW_BUILD_APP=ON -DMARROW_BUILD_TESTS=ON -DMARROW_BUILD_BENCH=ON >/dev/null

native: frontend $(NATIVE)/build.ninja
	@cmake --build $(NATIVE)

build: deps wasm frontend native

run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "There is no display to open the studio on (DISPLAY is not set): run 'make run' from a desktop session, or 'xvfb-run -a make run' for a virtual one."; \
	  exit 1; \
	fi
	build/marrow-studio

# --- the package -------------------------------------------------------------------------
# build/marrow-studio_<version>_<arch>.deb, made by CPack from the native build's install rules.
package: build
	@rm -rf $(NATIVE)/package
	@cd $(NATIVE) && cpack -G DEB >/dev/null
	@deb=$$(ls $(NATIVE)/package/marrow-studio_*.deb) && cp "$$deb" build/ && echo "build/$$(basename "$$deb")"

# Debian's own tools on the package, then the unpacked studio started under Xvfb.
test-package: package
	@scripts/check-package build/marrow-studio_$$(sed -n 's/.*kVersion = "\([0-9.]*\)".*/\1/p' backend/app/identity.hpp)_$$(dpkg --print-architecture).deb

# --- tests -------------------------------------------------------------------------------
test-cpp: build
	cd $(NATIVE) && ctest --output-on-failure -j2 --timeout 300

# The C++ tests again with AddressSanitizer and UndefinedBehaviorSanitizer (no shell, no benchmarks).
$(ASAN)/build.ninja: CMakeLists.txt
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARROW_SANITIZE=ON -DMARROW_APP_OUTPUT_DIR=$(CURDIR)/$(ASAN)/bin \
	  -DMARROW_BUILD_APP=OFF -DMARROW_BUILD_BENCH=OFF -DMARROW_BUILD_TESTS=ON >/dev/null

test-sanitize: deps $(ASAN)/build.ninja
	@cmake --build $(ASAN)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j2 --timeout 300

test-frontend: build
	cd frontend && npx vitest run

test-e2e: build
	cd e2e && node --test --test-concurrency=1 $(E2E_FLAGS) tests/

test: build
	@status=0; \
	$(MAKE) --no-print-directory test-cpp || status=1; \
	$(MAKE) --no-print-directory test-frontend || status=1; \
	$(MAKE) --no-print-directory test-e2e || status=1; \
	$(MAKE) --no-print-directory test-package || status=1; \
	$(MAKE) --no-print-directory test-sanitize || status=1; \
	exit $$status

bench: build
	$(NATIVE)/bench/marrow_bench
	cd e2e && node bench/channel-roundtrip.mjs
	cd e2e && node bench/core-load.mjs
	cd e2e && node bench/project-open.mjs
	cd e2e && node bench/startup.mjs
	cd e2e && node bench/sprite-wasm.mjs
	cd e2e && node bench/sound-wasm.mjs
	cd e2e && node bench/machine-sprites-wasm.mjs
	cd e2e && node bench/language-wasm.mjs
	cd e2e && node bench/check-latency.mjs
	cd e2e && node bench/sid-wasm.mjs
	cd e2e && node bench/sid-screen.mjs

# libFuzzer targets for the importers (clang, ASan, UBSan); FUZZ_SECONDS per target. Not part of test.
FUZZ := build/fuzz
$(FUZZ)/build.ninja: fuzz/CMakeLists.txt
	CC=clang CXX=clang++ cmake -S fuzz -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

fuzz: deps $(FUZZ)/build.ninja
	@cmake --build $(FUZZ)
	@fuzz/run.sh $(FUZZ)

clean:
	rm -rf build frontend/dist frontend/src/core/generated
