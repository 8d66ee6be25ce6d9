# zel_add_tests(<name> LABEL <deliverable> SOURCES <files...> LIBS <libs...>)
# One GoogleTest executable; each test is registered with ctest and labelled
# with the deliverable it covers.
function(zel_add_tests name)
  if(NOT ZEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} zeltestsupport GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "ZEL_BIN_DIR=${CMAKE_BINARY_DIR}/bin;ZEL_LIB_DIR=${CMAKE_BINARY_DIR}/lib;ZEL_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
