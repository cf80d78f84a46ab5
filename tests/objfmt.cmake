sixkit_test(NAME objfmt SOURCES test_objfmt.cpp DEPS sixkit_objfmt)
