sixkit_test(NAME cga SOURCES test_cga.cpp DEPS sixkit_cga)
sixkit_test(NAME fragments SOURCES test_fragments.cpp DEPS sixkit_fragments)
sixkit_test(NAME sniprast SOURCES test_sniprast.cpp DEPS sixkit_platform)
target_compile_definitions(test_sniprast PRIVATE SIXKIT_C_COMPILER="${CMAKE_C_COMPILER}")
