# Two set-up commands: `make run` builds what is missing and starts vellum,
# `make test` builds a sanitizer build (warnings are errors there) and runs every test.
BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
ARGS       ?=

.PHONY: run build build-deps test deps bench fuzz clean format install uninstall deb

# Where `make install` puts the programs (DESTDIR, when given, goes before it).
PREFIX     ?= /usr/local

run: build
	$(BUILD)/bin/vellum $(ARGS)

build: build-deps
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUM_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

# The release build installed under $(PREFIX): bin/, libexec/vellum/,
# share/vellum/, share/man/man1/, share/doc/vellum/. `make uninstall` (with
# the same DESTDIR) removes what the last install wrote.
install: build
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	DESTDIR="$(DESTDIR)" cmake --build $(BUILD) --target uninstall

# A Debian package of the release build, with the same layout under /usr,
# into $(BUILD)/package/.
deb: build
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && cpack -G DEB

build-deps:
	@sh deps/ensure.sh deps/build-packages.txt

deps:
	@sh deps/ensure.sh deps/build-packages.txt deps/test-packages.txt

# The tests run the programs of the sanitizer build; the release build is not needed.
test: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELLUM_SANITIZE=ON -DVELLUM_WERROR=ON >/dev/null
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench: deps
	@test -f build-bench/CMakeCache.txt || cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELLUM_TESTS=OFF -DVELLUM_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	for b in build-bench/bin/bench_*; do $$b; done
	bash bench/whole_process.sh build-bench

# Every fuzz target for a fixed number of runs; the corpus grows in
# $(FUZZ_BUILD)/corpus, findings land in $(FUZZ_BUILD)/findings.
FUZZ_BUILD ?= build-fuzz
FUZZ_RUNS  ?= 20000
fuzz:
	@sh deps/ensure.sh deps/build-packages.txt deps/fuzz-packages.txt
	@test -f $(FUZZ_BUILD)/CMakeCache.txt || cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELLUM_TESTS=OFF -DVELLUM_FUZZ=ON
	cmake --build $(FUZZ_BUILD) --target fuzz_all -j $(JOBS)
	@mkdir -p $(FUZZ_BUILD)/findings $(FUZZ_BUILD)/tmp
	@set -e; for f in $(FUZZ_BUILD)/bin/fuzz_*; do \
	    n=$${f##*/fuzz_}; mkdir -p $(FUZZ_BUILD)/corpus/$$n; \
	    dict=; if [ -f fuzz/$$n.dict ]; then dict=-dict=fuzz/$$n.dict; fi; \
	    log=$(FUZZ_BUILD)/findings/$$n.log; \
	    if ! TMPDIR=$$PWD/$(FUZZ_BUILD)/tmp $$f -runs=$(FUZZ_RUNS) $$dict \
	        -artifact_prefix=$(FUZZ_BUILD)/findings/$$n- $(FUZZ_BUILD)/corpus/$$n >$$log 2>&1; then \
	        tail -n 40 $$log; echo "fuzz $$n: FAILED, see $$log"; exit 1; \
	    fi; \
	    echo "fuzz $$n: $$(tail -n 1 $$log)"; \
	done

format:
	find platform files loader ui formats panels ops editors config main disasm tests bench fuzz tools \
	    \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | xargs -r clang-format -i

clean:
	rm -rf $(BUILD) $(TEST_BUILD) build-bench $(FUZZ_BUILD)
