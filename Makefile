# The two commands: `make test` and `make play`. Both install what is missing first.
# `make package` builds the Debian package of the player into build/.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 30

.PHONY: test play package setup build build-asan build-tsan build-fuzz unit asan tsan fuzz clean

setup:
	@bash tools/setup.sh

# Line tables only (-g1) in place of full debug information: the same code, a third less compile
# time for the wide pixel loops, and profiles and reports still name every file and line.
build: setup
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_COMPILER=g++ -DZELT_WERROR=ON >/dev/null
	@cmake --build build -j $(JOBS) -- --no-print-directory

build-asan: setup
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ -DZELT_SANITIZE=ON -DZELT_BENCH=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS) -- --no-print-directory

# Its tree holds only the threaded tests and what they run. -O1 with line tables only halves the
# compile time of -O2 -g and still names the file and line of every frame in a report.
build-tsan: setup
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_COMPILER=g++ -DZELT_TSAN=ON -DZELT_BENCH=OFF >/dev/null
	@cmake --build build-tsan -j $(JOBS) -- --no-print-directory

# -O1 with line tables, as fuzzing builds usually are: the fuzzers build in 3 minutes instead
# of 3.5 on two cores, and a report still names the file and line of every frame.
build-fuzz: setup
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZELT_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) -- --no-print-directory

unit: build
	@cd build && ctest --output-on-failure -j $(JOBS)

# The sanitizer build runs the unit tests and the short end-to-end smoke run.
asan: build-asan
	@cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -L 'unit|smoke'

# The ThreadSanitizer build runs the tests that start threads; a report fails its test.
tsan: build-tsan
	@cd build-tsan && ctest --output-on-failure -j $(JOBS) -L threads

fuzz: build-fuzz
	@bash tools/fuzz.sh build-fuzz $(FUZZ_SECONDS)

test: unit asan tsan fuzz

play: build
	@bash tools/play.sh build

package: build
	@cd build && cpack -G DEB

clean:
	rm -rf build build-asan build-tsan build-fuzz
