# make run   - install the missing packages of the run list, build and start the editor
#              (ARGS passes options, e.g. make run ARGS=-lang:de)
# make test  - install the run and test lists, build with sanitizers, run every test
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

$(TBUILD)/build.ninja: | deps-test
	cmake -S . -B $(TBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELTO_SANITIZE=ON

test: deps-test $(TBUILD)/build.ninja
	cmake --build $(TBUILD) -j $(JOBS)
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
