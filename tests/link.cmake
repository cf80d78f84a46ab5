sixkit_test(NAME link SOURCES test_link.cpp DEPS sixkit_objfmt)
sixkit_test(NAME link_e2e SOURCES test_link_e2e.cpp DEPS sixkit_objfmt)
sixkit_test(NAME link_image SOURCES test_link_image.cpp DEPS sixkit_sixlink_core)
sixkit_test(NAME link_safety SOURCES test_link_safety.cpp DEPS sixkit_objfmt)
