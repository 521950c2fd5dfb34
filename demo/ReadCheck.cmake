# Runs demo.exe --read (under the cross-compiling emulator) and compares what it prints
# with the expected reading, line by line.
execute_process(COMMAND ${EMULATOR} ${DEMO} --read OUTPUT_VARIABLE got ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "demo --read failed (${rc}): ${err}")
endif()
string(REPLACE "\r\n" "\n" got "${got}")
file(READ ${EXPECTED} expected)
if(NOT got STREQUAL expected)
  message(FATAL_ERROR "The inspector reads\n${got}\nexpected\n${expected}")
endif()
message(STATUS "The inspector reads as expected:\n${got}")
