sixkit_fuzzer(NAME sound SOURCES fuzz_sound.cpp DEPS sixkit_snd2c_core)
sixkit_fuzzer(NAME minipic SOURCES fuzz_minipic.cpp DEPS sixkit_clip2pc_core)
sixkit_fuzzer(NAME title_picture SOURCES fuzz_title_picture.cpp DEPS sixkit_packagers_core)
sixkit_fuzzer(NAME linked_program SOURCES fuzz_linked_program.cpp DEPS sixkit_packagers_core)
