sixkit_test(NAME sixdisk SOURCES test_sixdisk.cpp)
