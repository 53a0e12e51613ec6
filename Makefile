# make run    builds what is missing and starts zaft1.exe under Wine with the simulator on COM1;
#             COM1=/dev/ttyUSB0 (and COM2 to COM4 likewise) maps a port to a real device
# make test   installs what is missing, builds both targets, makes the release and runs every test
# make build  builds the native and the 32-bit Windows targets
# make dist   builds the released programs and writes the release archives into dist/
# make fuzz   builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS
# make bench  builds the benchmarks without sanitizers and runs them, the Windows ones under Wine
NATIVE := build/native
WIN32 := build/win32
# The native programs of the Linux archive: optimised, static, without sanitizers.
RELEASE := build/release
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: run test build dist deps fuzz bench clean

run: build
	tools/run-zaft1 $(foreach n,1 2 3 4,$(if $(COM$(n)),--com $(n)=$(COM$(n))))

# The release checks look at the archives of this very tree, so they are made first (in a make
# of their own: both build the Windows tree).
test: build
	$(MAKE) --no-print-directory dist
	tools/run-tests

build: deps $(NATIVE)/CMakeCache.txt $(WIN32)/CMakeCache.txt
	cmake --build $(NATIVE) -j$(JOBS)
	cmake --build $(WIN32) -j$(JOBS)

# The Windows programs come from the tree the tests run in; its Release build has the release's
# flags.
dist: deps $(WIN32)/CMakeCache.txt $(RELEASE)/CMakeCache.txt
	cmake --build $(WIN32) -j$(JOBS) --target zaft1 zaft1-cli
	cmake --build $(RELEASE) -j$(JOBS) --target zaft1-cli zaft1-sim zaft1-examples
	tools/make-dist $(WIN32) $(RELEASE)

deps:
	tools/install-deps

$(NATIVE)/CMakeCache.txt:
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Debug

$(WIN32)/CMakeCache.txt:
	cmake -S . -B $(WIN32) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake

$(RELEASE)/CMakeCache.txt:
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DZAFT_SANITIZE=OFF -DZAFT_STATIC=ON

fuzz: deps
	cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAFT_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build/fuzz -j$(JOBS) --target fuzzers
	tools/run-fuzzers build/fuzz $(FUZZ_SECONDS)

# The native benchmarks in a tree of their own; the Windows ones (start-up under Wine) in the
# Windows tree, whose Release build is the program as released.
bench: deps $(WIN32)/CMakeCache.txt
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DZAFT_SANITIZE=OFF
	cmake --build build/bench -j$(JOBS) --target benchmarks
	cmake --build $(WIN32) -j$(JOBS) --target benchmarks
	tools/run-benchmarks build/bench $(WIN32)

clean:
	-WINEPREFIX=$(CURDIR)/$(WIN32)/wineprefix wineserver -k 2>/dev/null
	-WINEPREFIX=$(CURDIR)/$(WIN32)/plain-wineprefix wineserver -k 2>/dev/null
	rm -rf build dist
