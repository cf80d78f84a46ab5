sixkit_test(NAME platform SOURCES test_platform.cpp DEPS sixkit_platform sixkit_pcimage util)
