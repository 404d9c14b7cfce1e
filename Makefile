# Two commands set up everything on a fresh Debian 12 machine:
#   make run    installs what is missing, builds and starts the program
#   make test   installs what is missing, builds and runs every suite
.PHONY: setup build run test demo bench fuzz clean

setup:
	@scripts/setup

build: setup
	@scripts/build

run: build
	build/stralo

test: build
	@scripts/test

demo: setup
	@scripts/demo

bench: build
	@scripts/bench

fuzz: setup
	@scripts/fuzz

clean:
	rm -rf build ui/dist
