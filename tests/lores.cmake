sixkit_test(NAME lores_model SOURCES test_lores_model.cpp DEPS sixkit_pcimage sixkit_apple)
sixkit_test(NAME truecolour_bmp SOURCES test_truecolour_bmp.cpp DEPS sixkit_pcimage)
sixkit_test(NAME pc2lgr SOURCES test_pc2lgr.cpp DEPS sixkit_pc2lgr_core)
