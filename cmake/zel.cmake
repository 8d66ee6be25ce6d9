# zel_add_tests(<name> [PORTS] [TIMEOUT s] [PROCESSORS n] LABEL <deliverable> SOURCES <files...> LIBS <libs...>)
# One GoogleTest executable; each test is registered with ctest and labelled
# with the deliverable it covers.
function(zel_add_tests name)
  if(NOT ZEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "PORTS" "LABEL;TIMEOUT;PROCESSORS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} zeltestsupport GTest::gtest GTest::gtest_main)
  # PORTS: the tests open the suite's fixed ports; each runs in a network
  # namespace of its own where one can be made, else one at a time.
  if(T_PORTS AND ZEL_NETNS)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${ZEL_PORTS_LAUNCHER})
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${T_LABEL}
    TEST_LIST ${name}_TESTS
    DISCOVERY_TIMEOUT 60)
  # The environment is set on the discovered tests by a file of their own:
  # a list inside PROPERTIES reaches the tests as its first element only.
  # A test that makes no machine root of its own works in the build's, never
  # in the computer's: two builds' tests share no trace channel or named object.
  set(env_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE "${env_file}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT\n"
    "    \"ZEL_ROOT=${CMAKE_BINARY_DIR}/test-root;ZEL_BIN_DIR=${CMAKE_BINARY_DIR}/bin;ZEL_LIB_DIR=${CMAKE_BINARY_DIR}/lib;ZEL_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZEL_UI_PRESENTER=none\")\n"
    "endif()\n")
  set(extra "")
  if(T_PORTS AND NOT ZEL_NETNS)
    string(APPEND extra " RESOURCE_LOCK zelcom_ports")
  endif()
  if(T_TIMEOUT)
    string(APPEND extra " TIMEOUT ${T_TIMEOUT}")
  endif()
  # PROCESSORS: slots of make test's parallel run the tests take (they
  # compute for long).
  if(T_PROCESSORS)
    string(APPEND extra " PROCESSORS ${T_PROCESSORS}")
  endif()
  if(extra)
    file(APPEND "${env_file}"
      "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES${extra})\n"
      "endif()\n")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_file}")
endfunction()

# zel_port_test(<test>): a plain ctest test that opens the suite's fixed
# ports; its command must start with ${ZEL_PORTS_LAUNCHER}.
function(zel_port_test test)
  if(NOT ZEL_NETNS)
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK zelcom_ports)
  endif()
endfunction()

# zel_add_stage_target(): the target `stage`, which builds every program and
# library and lays a complete installation into ZEL_STAGE_ROOT with
# scripts/stage-root. Called once, after every deliverable's folder is added.
function(zel_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    zel_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(zel_add_stage_target)
  set(ZEL_STAGE_ROOT "${CMAKE_BINARY_DIR}/stage" CACHE PATH "Machine root the stage target fills")
  zel_collect_targets(${CMAKE_SOURCE_DIR} all_targets)
  set(deps)
  foreach(t ${all_targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE" OR type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      list(APPEND deps ${t})
    endif()
  endforeach()
  add_custom_target(stage
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/stage-root ${ZEL_STAGE_ROOT} ${CMAKE_BINARY_DIR}
    COMMENT "Staging an installation into ${ZEL_STAGE_ROOT}"
    USES_TERMINAL)
  # Files made by custom targets (resource bundles) are staged too.
  get_property(extra GLOBAL PROPERTY ZEL_STAGE_EXTRA_TARGETS)
  list(APPEND deps ${extra})
  if(deps)
    add_dependencies(stage ${deps})
  endif()
endfunction()

# zel_add_sanitizer_options(): every program of an address-sanitized build
# carries the runtime options of link/common/sanitizer_options.cpp (unless
# it lists that file itself). Called once, after every deliverable's folder.
function(zel_add_sanitizer_options)
  zel_collect_targets(${CMAKE_SOURCE_DIR} all_targets)
  set(options_source "${CMAKE_SOURCE_DIR}/link/common/sanitizer_options.cpp")
  foreach(t ${all_targets})
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    if(NOT "${sources}" MATCHES "sanitizer_options\\.cpp")
      target_sources(${t} PRIVATE ${options_source})
    endif()
  endforeach()
endfunction()

# zel_path_definition(<target> <NAME=value> <files...>): a definition set
# only on the files that read it. A path the code reads is compiled relative
# to the source root or the build folder and resolved at run time
# (zel::test::SourceDir() and BuildDir() for the tests); an absolute path of
# this checkout is compiled into one small file per kind of program only
# (testsupport/temp_root.cpp, fuzz/fuzz_paths.cpp, bench/bench_paths.cpp,
# platform/ui/gdi/source_data.cpp), as the compiler cache serves a file
# that holds one to no other clone.
function(zel_path_definition target definition)
  if(NOT TARGET ${target})
    return()
  endif()
  set_property(SOURCE ${ARGN} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS "${definition}")
endfunction()
