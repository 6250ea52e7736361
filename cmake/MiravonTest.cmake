# miravon_add_test(NAME SOURCES src... [LIBS lib...] [CORE part] [GUI] [LABEL label]
#                  [RESOURCE_LOCK lock])
# Adds one GoogleTest executable and registers each of its test cases as its own CTest entry,
# named "<NAME>.<Suite>.<Case>". GUI tests link the UI library and run under Qt's offscreen
# platform. CORE links one core library (miravon-core-PART and what it uses) instead of the
# whole core, so that the test links only while that part needs nothing more. LABEL replaces
# the default label ("core" or "gui"); RESOURCE_LOCK keeps the cases of tests that share
# something machine-wide from running at once (none does today: say which resource where it is
# used). Every test gets its own temporary MIRAVON_HOME and runtime folder
# (tests make them through the shared test helpers), its own session bus when it needs one, and
# its own shared block name (support/test_isolation.cc, compiled into each), so the cases of all
# tests, end-to-end ones included, run side by side.
#
# The cases are listed when the tests run (PRE_TEST), not at build time, so a build with
# sanitizers or without a display never runs test binaries while building.
include(GoogleTest)

function(miravon_add_test name)
  cmake_parse_arguments(ARG "GUI" "LABEL;RESOURCE_LOCK;CORE" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/test_isolation.cc)
  target_link_libraries(${name} PRIVATE miravon_test_support GTest::gtest GTest::gtest_main
    miravon_warnings ${ARG_LIBS})
  if(ARG_CORE)
    target_link_libraries(${name} PRIVATE miravon-core-${ARG_CORE})
  else()
    target_link_libraries(${name} PRIVATE miravon-core)
  endif()
  # The discovery script splits every list it is given, so each property below holds a single
  # value: the second variable goes through ENVIRONMENT_MODIFICATION instead of a list.
  set(properties ENVIRONMENT "MIRAVON_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}" TIMEOUT 300)
  set(label core)
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE miravon-ui)
    list(APPEND properties ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
    set(label gui)
  endif()
  if(ARG_LABEL)
    set(label ${ARG_LABEL})
  endif()
  list(APPEND properties LABELS ${label})
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()
