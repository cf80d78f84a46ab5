if(TARGET sixpic)
  sixkit_test(NAME sixpic SOURCES test_sixpic.cpp DEPS sixkit_sixpic_core)
  sixkit_test(NAME sixpic_hgr SOURCES test_sixpic_hgr.cpp DEPS sixkit_sixpic_core)
  # Picture quality against ImageMagick's -remap and the dot-pair method (bench/sixpic), as a
  # check: skipped (77) without ImageMagick or a python3 with Pillow. Under the sanitizers the
  # hi-res search takes minutes.
  add_test(NAME sixpic_quality
    COMMAND sh -c "command -v convert >/dev/null || { echo 'no ImageMagick'; exit 77; }; for p in /usr/bin/python3 python3; do if $p -c 'import PIL' 2>/dev/null; then exec $p \"$0\" \"$1\" --check; fi; done; echo 'no python3 with Pillow'; exit 77"
            ${PROJECT_SOURCE_DIR}/bench/sixpic/quality.py $<TARGET_FILE:sixpic>)
  set_tests_properties(sixpic_quality PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1200)
endif()
