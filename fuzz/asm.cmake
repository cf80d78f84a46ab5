sixkit_fuzzer(NAME asm_source SOURCES fuzz_asm_source.cpp DEPS sixkit_sixasm_core)
