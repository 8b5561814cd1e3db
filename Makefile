# make / make build - install the missing packages of the run list and build what running needs
#              (the editor, Restarter, the browser module, catalogues, dictionaries, data files,
#              the desktop files; no test, no benchmark) in build/
# make run   - the same, then start the editor (ARGS passes options, e.g. ARGS=-lang:de)
# make test  - install the run and test lists, build with sanitizers and warnings as errors,
#              build the tests and run every one
# make bench - install all three lists, build and run the benchmarks
# make install PREFIX=/usr DESTDIR=... - build, then install into PREFIX/lib/quelto with the
#              link PREFIX/bin/quelto and the desktop files under PREFIX/share
# make help  - lists the targets
JOBS    ?= $(shell nproc)
BUILD   ?= build
TBUILD  ?= build-test
ARGS    ?=
PREFIX  ?= /usr/local
DESTDIR ?=

.DEFAULT_GOAL := build
.PHONY: help deps deps-test deps-bench build run test bench install pot missing-msgids clean

help:
	@echo 'make build (the default)  install missing packages, build the program in $(BUILD)/'
	@echo 'make run [ARGS=...]       build, then start the editor with ARGS (e.g. ARGS=-lang:de)'
	@echo 'make test                 sanitizer build in $(TBUILD)/, build and run every test'
	@echo 'make bench                build and run the benchmarks'
	@echo 'make install [PREFIX=/usr/local] [DESTDIR=]'
	@echo '                          build, then install PREFIX/lib/quelto, PREFIX/bin/quelto, PREFIX/share'
	@echo 'make deps | deps-test | deps-bench'
	@echo '                          check the package lists now (build, test and bench check them'
	@echo '                          only when a list or the installed packages changed)'
	@echo 'make pot                  extract the message ids into translations/*.pot'
	@echo 'make missing-msgids       list the message ids a catalogue lacks'
	@echo 'make clean                remove $(BUILD)/ and $(TBUILD)/'

deps:
	@tools/install-deps.sh run

deps-test:
	@tools/install-deps.sh test

deps-bench:
	@tools/install-deps.sh bench

# The package check runs again only when a list or the system's package database is newer
# than its stamp, so a build with nothing missing spends no time on it.
DPKG_STATUS := $(wildcard /var/lib/dpkg/status)
RUN_LISTS   := tools/debian-packages-run.txt
TEST_LISTS  := $(RUN_LISTS) tools/debian-packages-test.txt
BENCH_LISTS := $(TEST_LISTS) tools/debian-packages-bench.txt

$(BUILD)/.packages-run: $(RUN_LISTS) tools/install-deps.sh $(DPKG_STATUS)
	@tools/install-deps.sh run
	@mkdir -p $(@D) && touch $@

$(TBUILD)/.packages-test: $(TEST_LISTS) tools/install-deps.sh $(DPKG_STATUS)
	@tools/install-deps.sh test
	@mkdir -p $(@D) && touch $@

$(BUILD)/.packages-bench: $(BENCH_LISTS) tools/install-deps.sh $(DPKG_STATUS)
	@tools/install-deps.sh bench
	@mkdir -p $(@D) && touch $@

$(BUILD)/build.ninja: | $(BUILD)/.packages-run
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELTO_TESTS=OFF

build: $(BUILD)/.packages-run $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/Quelto $(ARGS)

# Under sudo the list of installed files stays the build folder owner's, so that the owner's
# next make install can write it again.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip
	@if [ "$$(id -u)" = 0 ]; then chown --reference=$(BUILD) $(BUILD)/install_manifest.txt; fi

# Configured on every run, so that an older test build takes the options too.
test: $(TBUILD)/.packages-test
	cmake -S . -B $(TBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELTO_SANITIZE=ON -DQUELTO_WERROR=ON -DQUELTO_TESTS=ON
	cmake --build $(TBUILD) -j $(JOBS) --target all tests
	tools/start-test-env.sh ctest --test-dir $(TBUILD) --output-on-failure -j $(JOBS)

bench: $(BUILD)/.packages-bench build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	bench/run-all.sh $(BUILD)

pot:
	tools/extract-pot.sh

missing-msgids: pot
	tools/missing-msgids.sh

clean:
	rm -rf $(BUILD) $(TBUILD)
