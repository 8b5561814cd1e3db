# make run   - install the missing packages of the run list, build what running needs (the
#              editor, Restarter, the browser module, catalogues, dictionaries, data files;
#              no test, no benchmark) and start the editor (ARGS passes options, e.g. ARGS=-lang:de)
# make test  - install the run and test lists, build with sanitizers and warnings as errors,
#              build the tests and run every one
# make bench - install all three lists, build and run the benchmarks
JOBS   ?= $(shell nproc)
BUILD  ?= build
TBUILD ?= build-test
ARGS   ?=

.PHONY: deps deps-test deps-bench build run test bench pot missing-msgids clean

deps:
	@tools/install-deps.sh run

deps-test:
	@tools/install-deps.sh test

deps-bench:
	@tools/install-deps.sh bench

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/Quelto $(ARGS)

# Configured on every run, so that an older test build takes the options too.
test: deps-test
	cmake -S . -B $(TBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELTO_SANITIZE=ON -DQUELTO_WERROR=ON
	cmake --build $(TBUILD) -j $(JOBS) --target all tests
	tools/start-test-env.sh ctest --test-dir $(TBUILD) --output-on-failure -j $(JOBS)

bench: deps-bench build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	bench/run-all.sh $(BUILD)

pot:
	tools/extract-pot.sh

missing-msgids: pot
	tools/missing-msgids.sh

clean:
	rm -rf $(BUILD) $(TBUILD)
