# The two everyday commands:
#   make run    install what is missing, build, prepare the demo databases, start dorvane
#   make test   install what is missing, build, run every test
# and `make bench` for the benchmarks, `make stress` for long races of writers,
# `make install` (PREFIX=/usr/local, DESTDIR honoured) to install the programs,
# `make package` for a Debian package (build/dorvane_VERSION_ARCH.deb).

BUILD ?= build
GENERATOR ?= Ninja
# Compiler caches match across clones of the project in different folders.
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: all deps configure build run test bench stress demo clean format install package

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release

build: configure
	@cmake --build $(BUILD)

demo: build
	@bash scripts/prepare-demo.sh $(BUILD)

run: demo
	$(BUILD)/bin/dorvane

PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	@cmake --build $(BUILD) --target package

test: build
	@bash scripts/run-tests.sh $(BUILD)

bench: build
	@bash scripts/run-benchmarks.sh $(BUILD)

# Long races of writers on one folder (ROUNDS=50 by default).
stress: build
	@bash scripts/run-stress.sh $(BUILD) $(or $(ROUNDS),50)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
