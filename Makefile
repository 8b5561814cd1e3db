# make run   - install missing packages, build and start the editor
# make test  - install missing packages, build with sanitizers, run every test
# make bench - build and run the benchmarks
JOBS   ?= $(shell nproc)
BUILD  ?= build
TBUILD ?= build-test
ARGS   ?=

.PHONY: deps build run test bench pot missing-msgids clean

deps:
	@tools/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/Quelto $(ARGS)

$(TBUILD)/build.ninja: | deps
	cmake -S . -B $(TBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELTO_SANITIZE=ON

test: deps $(TBUILD)/build.ninja
	cmake --build $(TBUILD) -j $(JOBS)
	tools/start-test-env.sh ctest --test-dir $(TBUILD) --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	bench/run-all.sh $(BUILD)

pot:
	tools/extract-pot.sh

missing-msgids: pot
	tools/missing-msgids.sh

clean:
	rm -rf $(BUILD) $(TBUILD)
