sixkit_fuzzer(NAME put SOURCES fuzz_put.cpp DEPS sixkit_fragments)
sixkit_fuzzer(NAME map SOURCES fuzz_map.cpp DEPS sixkit_fragments)
