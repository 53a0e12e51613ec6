# make test   installs what is missing, builds both targets and runs every test
# make build  builds the native and the 32-bit Windows targets
NATIVE := build/native
WIN32 := build/win32
JOBS ?= $(shell nproc)

.PHONY: test build deps clean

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

clean:
	-WINEPREFIX=$(CURDIR)/$(WIN32)/wineprefix wineserver -k 2>/dev/null
	rm -rf build
