# The libFuzzer targets of one level (LEVEL): fuzz_<name>_<level>, each feeding one entry of
# entries.h. tools/fuzz.sh builds and runs them with their seeds and dictionaries.
foreach(FUZZ_TARGET obj=readObjInput prefs=readPreferencesInput script=runScriptInput
        res_header=readHeaderInput res_strings=readStringTableInput res_dialog=readDialogInput
        res_description=readDescriptionInput)
  string(REPLACE "=" ";" FUZZ_PAIR ${FUZZ_TARGET})
  list(GET FUZZ_PAIR 0 FUZZ_NAME)
  list(GET FUZZ_PAIR 1 FUZZ_FUNCTION)
  add_executable(fuzz_${FUZZ_NAME}_${LEVEL} ${CMAKE_SOURCE_DIR}/fuzz/fuzzer.cpp)
  target_compile_definitions(fuzz_${FUZZ_NAME}_${LEVEL} PRIVATE FUZZ_ENTRY=fuzzing::${FUZZ_FUNCTION})
  target_link_libraries(fuzz_${FUZZ_NAME}_${LEVEL} PRIVATE fuzz_entries${LEVEL})
  target_link_options(fuzz_${FUZZ_NAME}_${LEVEL} PRIVATE -fsanitize=fuzzer)
endforeach()
