sixkit_fuzzer(NAME sixlib SOURCES fuzz_sixlib.cpp DEPS sixkit_sixlib_core)
