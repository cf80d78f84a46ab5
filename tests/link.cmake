sixkit_test(NAME link SOURCES test_link.cpp DEPS sixkit_objfmt)
