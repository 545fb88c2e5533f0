.PHONY: build test run bench format deb fuzz

build:
	scripts/install-deps run
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBLOG_TESTS=OFF >/dev/null
	cmake --build build

test:
	scripts/test

run:
	scripts/run

bench:
	scripts/bench

deb: build
	scripts/install-deps deb
	cd build && cpack -G DEB -B package >/dev/null && ls package/*.deb

fuzz:
	scripts/fuzz

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
