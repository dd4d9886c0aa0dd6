# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The two set-up commands: `make run` and `make test` install what is missing, build, and go.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: run test configure deps clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

# The game alone builds quickest; the tests and benchmarks come with `make test`.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target mnemora
	@$(BUILD)/mnemora

test: configure
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	@rm -rf $(BUILD)
