# Quick start: `make report` gathers this PC's report, `make test` runs every test.
BUILD     ?= build
HOST_DIR  := $(BUILD)/host
WIN32_DIR := $(BUILD)/win32
JOBS      ?= $(shell nproc)

.PHONY: all deps host win32 test test-native test-wine report clean

all: host win32

deps:
	@bash scripts/install-deps.sh

host: deps
	@cmake -S . -B $(HOST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(HOST_DIR) -j $(JOBS)

win32: deps
	@cmake -S . -B $(WIN32_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/i686-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WIN32_DIR) -j $(JOBS)

# Everything: native unit tests, fuzz runs and the Wine tests. Exit 0 when all are green.
test: host win32
	@bash tests/run-all.sh

test-native: host
	@bash tests/run-all.sh native

test-wine: win32
	@bash tests/run-all.sh wine

# The main job: register the component in the test prefix and gather this PC's report. The
# script installs and builds quietly itself (one line each; the log in full when it fails).
report:
	@FND_BUILD=$(BUILD) JOBS=$(JOBS) bash scripts/report.sh

clean:
	rm -rf $(BUILD)
