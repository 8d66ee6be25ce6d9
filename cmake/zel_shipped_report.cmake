# Fails when the report of shipped code linking test code is not empty.
file(READ "${REPORT}" text)
if(NOT text STREQUAL "")
  message(FATAL_ERROR "shipped code links test code:\n${text}")
endif()
