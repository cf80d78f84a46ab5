sixkit_test(NAME platform SOURCES test_platform.cpp DEPS sixkit_platform sixkit_pcimage util)
sixkit_test(NAME platform_cli SOURCES test_platform_cli.cpp DEPS sixkit_platform)
# The fuzz replay it runs (the fuzz folder is added after this one).
add_dependencies(test_platform_cli fuzz_truecolour_bmp)
sixkit_test(NAME nothing_lost SOURCES test_nothing_lost.cpp)
sixkit_test(NAME readme SOURCES test_readme.cpp DEPS sixkit_objfmt)
sixkit_test(NAME platform_readahead SOURCES test_platform_readahead.cpp DEPS sixkit_platform)
