# miravon_add_test(NAME SOURCES src... [LIBS lib...] [GUI])
# Adds one GoogleTest executable and registers it with CTest. GUI tests link the UI library
# and run under Qt's offscreen platform. Every test gets its own temporary MIRAVON_HOME
# (tests make it themselves through the shared test helpers).
function(miravon_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE miravon_test_support GTest::gtest GTest::gtest_main
    miravon_warnings ${ARG_LIBS})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE miravon-ui)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set(env "MIRAVON_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(ARG_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
    set_tests_properties(${name} PROPERTIES LABELS "gui")
  else()
    set_tests_properties(${name} PROPERTIES LABELS "core")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
