sixkit_test(NAME snipple SOURCES test_snipple.cpp DEPS sixkit_snipple_core)
