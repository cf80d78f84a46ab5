sixkit_fuzzer(NAME machine_cpu SOURCES fuzz_machine_cpu.cpp DEPS sixkit_machine)
