# The two commands of the project: `make run` and `make test`.
JOBS ?= $(shell nproc)
RELEASE := build/release
DEBUG := build/debug
SANITIZE := build/sanitize
FUZZ := build/fuzz
DEB := build/deb
PREFIX ?= /usr/local
# `make deb ARCH=armhf` cross-builds the package for that Debian architecture.
ARCH ?=
# The makes that CMake's build runs inherit this: no "Entering directory"
# line for each of them.
MAKEFLAGS += --no-print-directory
CONFIGURE_RELEASE := cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DKM_TESTS=OFF >/dev/null
BUILD_RELEASE := cmake --build $(RELEASE) -j $(JOBS) --target km3712 km3712-tool

.PHONY: run test test-arch setup setup-deb setup-test configure-release build install uninstall deb clean format

# Each use installs its own set of packages: running needs far less than testing.
setup:
	@bash scripts/setup.sh run

setup-deb:
	@bash scripts/setup.sh deb

setup-test:
	@bash scripts/setup.sh test

configure-release: setup
	$(CONFIGURE_RELEASE)

build: configure-release
	$(BUILD_RELEASE)

run: build
	$(RELEASE)/km3712 $(ARGS)

# Both programs, man pages, docs and completion under PREFIX (DESTDIR is honoured).
install: configure-release
	cmake --build $(RELEASE) -j $(JOBS)
	cmake --install $(RELEASE) --prefix $(PREFIX) --strip

# Exactly what the last `make install` from this tree put in place: the files
# its manifest lists (under the same DESTDIR, if it had one), and the
# project's own folders once empty.
uninstall:
	@bash scripts/uninstall.sh $(RELEASE)/install_manifest.txt

deb: setup-deb
	@bash scripts/build_deb.sh $(DEB) $(JOBS) $(ARCH)

# The release binary comes first: a test checks its hardening.
test: setup-test
	$(CONFIGURE_RELEASE)
	$(BUILD_RELEASE)
	cmake -S . -B $(DEBUG) -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build $(DEBUG) -j $(JOBS)
	cmake -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=Debug -DKM_SANITIZE=ON >/dev/null
	cmake --build $(SANITIZE) -j $(JOBS)
	cd $(SANITIZE) && ctest --output-on-failure --no-tests=error -j $(JOBS)
	cmake -S . -B $(FUZZ) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKM_FUZZ=ON >/dev/null
	cmake --build $(FUZZ) -j $(JOBS)
	cd $(FUZZ) && ctest --output-on-failure --no-tests=error
	cd $(DEBUG) && ctest --output-on-failure --no-tests=error -j $(JOBS)
	@bash scripts/test_arch.sh i386 $(JOBS)
	@bash scripts/test_arch.sh armhf $(JOBS)

# The build for another architecture (ARCH=armhf, arm64, i386, ppc64el, s390x,
# mips64el or amd64) and its tests under qemu-user, its tool's outputs
# against this machine's.
test-arch:
	@[ -n "$(ARCH)" ] || { echo "Gebruik: make test-arch ARCH=amd64|arm64|armhf|i386|ppc64el|s390x|mips64el" >&2; exit 2; }
	@bash scripts/setup.sh test
	$(CONFIGURE_RELEASE)
	$(BUILD_RELEASE)
	@bash scripts/test_arch.sh $(ARCH) $(JOBS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
