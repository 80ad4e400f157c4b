# tossline_module(<target> [DEPS <libs...>] [TEST_DEPS <libs...>])
#
# One static library per folder: every *.cpp beside this CMakeLists.txt, headers included as
# "folder/Header.h" from the project root. Tests in tests/*.cpp become <target>_tests, each
# GoogleTest case a CTest test of its own so that `ctest -j` spreads them over the cores.
function(tossline_module target)
  cmake_parse_arguments(M "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${M_DEPS})
  target_compile_definitions(${target} PUBLIC TOSSLINE_CONTENT_DIR="${TOSSLINE_CONTENT_DIR}")

  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(BUILD_TESTING AND test_sources)
    add_executable(${target}_tests ${test_sources})
    target_link_libraries(${target}_tests PRIVATE ${target} ${M_TEST_DEPS} GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${target}_tests
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen")
  endif()
endfunction()
