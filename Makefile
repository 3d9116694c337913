# Quick start: `make report` gathers this PC's report, `make test` runs every test.
BUILD     ?= build
HOST_DIR  := $(BUILD)/host
WIN32_DIR := $(BUILD)/win32
WIN64_DIR := $(BUILD)/win64
LOOPBACK_DIR := $(BUILD)/win32-loopback
JOBS      ?= $(shell nproc)

.PHONY: all deps host win32 win64 win32-loopback test test-native test-wine test-wine64 report fleet clean

all: host win32

deps:
	@bash scripts/install-deps.sh

host: deps
	@cmake -S . -B $(HOST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(HOST_DIR) -j $(JOBS)

# The product lands in build/win32/bin, the test programs in build/win32/test-bin; a copy of a
# test program left in bin by an older build is removed (fndreport.exe would load a stand-in).
win32: deps
	@cmake -S . -B $(WIN32_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/i686-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WIN32_DIR) -j $(JOBS)
	@for f in $(WIN32_DIR)/test-bin/*; do rm -f "$(WIN32_DIR)/bin/$${f##*/}"; done

# The same component and programs for 64-bit Windows hosts in build/win64/bin, their test
# programs in build/win64/test-bin.
win64: deps
	@cmake -S . -B $(WIN64_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/x86_64-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WIN64_DIR) -j $(JOBS)

# The DLL once more with its upload server at 127.0.0.1:2121, for the Wine test of the upload
# member (which runs in a network namespace of its own, so the port is always free there).
win32-loopback: deps
	@cmake -S . -B $(LOOPBACK_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/i686-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release -DFND_UPLOAD_HOST=127.0.0.1 -DFND_UPLOAD_PORT=2121 >/dev/null
	@cmake --build $(LOOPBACK_DIR) --target Fennodyne -j $(JOBS)

# Everything: native unit tests, fuzz runs and the Wine tests. Exit 0 when all are green.
test: host win32 win64 win32-loopback
	@bash tests/run-all.sh

test-native: host
	@bash tests/run-all.sh native

test-wine: host win32 win64 win32-loopback
	@bash tests/run-all.sh wine

# The 64-bit group alone: both builds in a 64-bit prefix (build/wine/prefix64).
test-wine64: win32 win64
	@bash tests/run-all.sh wine64

# Every benchmark, then one table of each figure beside its reference (bench/run.sh).
bench: host win32
	@bash bench/run.sh

# The long fuzz campaign: every target up to 10 million executions within a fixed total budget
# (FND_FUZZ_BUDGET seconds, 3600), then executions and coverage per target.
fuzz: host
	@bash tests/fuzz/run.sh campaign

# The main job: register the component in the test prefix and gather this PC's report. The
# script installs and builds quietly itself (one line each; the log in full when it fails).
# ARCH=x64: the 64-bit build's report, in a 64-bit prefix of the project's own.
ARCH ?= x86
report:
	@FND_BUILD=$(BUILD) JOBS=$(JOBS) ARCH=$(ARCH) bash scripts/report.sh

# The fleet's server on 127.0.0.1 (FLEET_PORT, 8750) with its SQLite file in build/fleet; prints
# the address and a token for the senders (a new one each time: the one before stops working).
fleet: host
	@FND_BUILD=$(BUILD) bash scripts/fleet.sh

clean:
	rm -rf $(BUILD)
