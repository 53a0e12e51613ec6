# make run    builds what is missing and starts zaft1.exe under Wine with the simulator on COM1;
#             COM1=/dev/ttyUSB0 (and COM2 to COM4 likewise) maps a port to a real device
# make test   installs what is missing, builds both targets and runs every test
# make build  builds the native and the 32-bit Windows targets
# make fuzz   builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS
# make bench  builds the benchmarks without sanitizers and runs them
NATIVE := build/native
WIN32 := build/win32
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: run test build deps fuzz bench clean

run: build
	tools/run-zaft1 $(foreach n,1 2 3 4,$(if $(COM$(n)),--com $(n)=$(COM$(n))))

test: build
	tools/run-tests

build: deps $(NATIVE)/CMakeCache.txt $(WIN32)/CMakeCache.txt
	cmake --build $(NATIVE) -j$(JOBS)
	cmake --build $(WIN32) -j$(JOBS)

deps:
	tools/install-deps

$(NATIVE)/CMakeCache.txt:
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Debug

$(WIN32)/CMakeCache.txt:
	cmake -S . -B $(WIN32) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake

fuzz: deps
	cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAFT_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build/fuzz -j$(JOBS) --target fuzzers
	tools/run-fuzzers build/fuzz $(FUZZ_SECONDS)

bench: deps
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DZAFT_SANITIZE=OFF
	cmake --build build/bench -j$(JOBS) --target benchmarks
	tools/run-benchmarks build/bench

clean:
	-WINEPREFIX=$(CURDIR)/$(WIN32)/wineprefix wineserver -k 2>/dev/null
	rm -rf build
