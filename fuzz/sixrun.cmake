if(TARGET sixkit_sixrun_core)
  sixkit_fuzzer(NAME sixrun_keys SOURCES fuzz_sixrun_keys.cpp DEPS sixkit_sixrun_core)
  sixkit_fuzzer(NAME sixrun_program SOURCES fuzz_sixrun_program.cpp DEPS sixkit_sixrun_core)
endif()
