sixkit_fuzzer(NAME terminal_keys SOURCES fuzz_terminal_keys.cpp DEPS sixkit_platform)
sixkit_fuzzer(NAME key_reader SOURCES fuzz_key_reader.cpp DEPS sixkit_platform)
sixkit_fuzzer(NAME prompt_reader SOURCES fuzz_prompt_reader.cpp DEPS sixkit_platform)
