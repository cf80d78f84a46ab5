sixkit_test(NAME packagers SOURCES test_packagers.cpp DEPS sixkit_packagers_core)
sixkit_test(NAME snd2c SOURCES test_snd2c.cpp DEPS sixkit_snd2c_core)
sixkit_test(NAME clip2pc SOURCES test_clip2pc.cpp)
