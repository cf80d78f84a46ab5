sixkit_test(NAME pca SOURCES pca_encoding_test.cpp pca_squeeze_test.cpp)
