sixkit_fuzzer(NAME snipple_keys SOURCES fuzz_snipple_keys.cpp DEPS sixkit_snipple_core)
