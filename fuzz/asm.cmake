sixkit_fuzzer(NAME asm_source SOURCES fuzz_asm_source.cpp DEPS sixkit_sixasm_core)
sixkit_fuzzer(NAME pca_source SOURCES fuzz_pca_source.cpp DEPS sixkit_sixpca_core)
sixkit_fuzzer(NAME asm_command SOURCES fuzz_asm_command.cpp DEPS sixkit_sixasm_core)
