sixkit_test(NAME sixlib SOURCES test_sixlib.cpp DEPS sixkit_objfmt)
