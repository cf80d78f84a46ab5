sixkit_test(NAME quiet SOURCES test_quiet.cpp)
