# The picture folders: no circle of includes between the files of one folder.
sixkit_test(NAME pcimage_layout SOURCES test_pcimage_layout.cpp)
