# Helpers shared by every folder's CMakeLists.txt.
#
#   foundation_library(<target> [DEPS <targets...>])
#     A shared library from every .cpp in the calling folder (not recursive).
#     Include paths start at the repository root.
#
#   foundation_tests(<target> [DEPS <targets...>])
#     A GoogleTest executable from every .cpp in the calling folder; each test
#     case is registered with CTest as its own test, discovered when CTest runs.

function(foundation_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY FOUNDATION_LIBRARIES ${target})
endfunction()

function(foundation_tests target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS ${target} TIMEOUT 120)
endfunction()
