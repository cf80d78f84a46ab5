sixkit_test(NAME packagers SOURCES test_packagers.cpp DEPS sixkit_packagers_core)
