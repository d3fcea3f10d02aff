# Helpers shared by every folder of the program.
#
# lum_library(NAME [DEPS ...] [EXCLUDE regex])
#   A static library of every .cpp below the calling folder except those under
#   tests/ and those matching EXCLUDE (a subfolder that is a library of its own); it sees the repository root on its include path, so headers are
#   named by folder ("env/RegKey.h"), and platform/include for the platform
#   layer's headers ("kernel.h").
#
# lum_tests(NAME [DEPS ...] [DIR dir] [LOCK name])
#   One GoogleTest executable of every .cpp in DIR (default: tests/), labelled
#   NAME for ctest -L. With LOCK, no two of its tests run at once (they share
#   state that lives outside the process, such as the test home's registry).

function(lum_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX "/tests/|_main\\.cpp$")
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}
                               ${PROJECT_SOURCE_DIR}/platform/include)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # A folder whose code has not landed yet still offers its target.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}
                               ${PROJECT_SOURCE_DIR}/platform/include)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

function(lum_tests name)
  if(NOT LUM_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DIR;LABEL;LOCK" "DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL ${name})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name}_tests PRIVATE ${ARG_DIR})
  set(lock_property)
  if(ARG_LOCK)
    set(lock_property RESOURCE_LOCK ${ARG_LOCK})
  endif()
  gtest_discover_tests(${name}_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 300 ${lock_property})
endfunction()
