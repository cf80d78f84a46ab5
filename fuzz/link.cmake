sixkit_fuzzer(NAME link_object SOURCES fuzz_link_object.cpp DEPS sixkit_sixlink_core)
sixkit_fuzzer(NAME link_library SOURCES fuzz_link_library.cpp DEPS sixkit_sixlink_core)
sixkit_fuzzer(NAME link_command SOURCES fuzz_link_command.cpp DEPS sixkit_sixlink_core)
sixkit_fuzzer(NAME link_args SOURCES fuzz_link_args.cpp DEPS sixkit_sixlink_core)
