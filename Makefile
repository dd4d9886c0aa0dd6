# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The two set-up commands: `make run` and `make test` install what is missing, build, and go.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: run test configure deps clean install package windows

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

# `make install` puts the game under /usr/local (PREFIX=/usr or DESTDIR=... as usual);
# `make package` builds $(PACKAGE_BUILD)/mnemora_1.0_amd64.deb for /usr with Debian's hardening flags.
PREFIX ?=
PACKAGE_BUILD ?= build-package

# What is shipped carries one time, the last commit's, so that two builds of a commit are alike:
# Qt's rcc gives it to the resources, CPack to the package's files, the Windows tools to theirs.
package windows: export SOURCE_DATE_EPOCH := $(shell scripts/source-date.sh)
package windows: export QT_RCC_SOURCE_DATE_OVERRIDE := $(SOURCE_DATE_EPOCH)
install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target mnemora
	@cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

package: deps
	@DEB_BUILD_MAINT_OPTIONS=hardening=+all; export DEB_BUILD_MAINT_OPTIONS; \
	CXXFLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
		-DMNEMORA_TESTS=OFF -DMNEMORA_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target package

# `make windows`: dist/mnemora-*-windows-x64.zip, dist/mnemora-*-setup.exe and dist/SHA256SUMS,
# cross-built here (Qt for Windows is built once from Debian's sources into ~/.cache/mnemora,
# about 30 minutes).
windows:
	@scripts/windows-dist.sh

clean:
	@rm -rf $(BUILD) $(PACKAGE_BUILD) build-windows build-windows-dist dist
