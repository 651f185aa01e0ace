# The two entry points: `make run` and `make test`. Both set up a fresh
# machine first (packages, npm modules), then build.
BUILD ?= build
SANITIZE ?= OFF
JOBS ?= $(shell nproc)

.PHONY: run test setup build configure clean

setup:
	bash scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALINE_SANITIZE=$(SANITIZE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash scripts/run.sh $(BUILD) $(if $(FRESH),--fresh)

test: build
	JOBS=$(JOBS) bash scripts/test.sh $(BUILD)

clean:
	rm -rf $(BUILD)
