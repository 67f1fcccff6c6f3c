# Build helpers shared by every library of the tree.

include(Resources)

# zentrim_add_library(NAME FOLDER... LINK lib... [RESOURCES file.rc...])
# A shared library made of every source in the given folders (tests/ excluded).
function(zentrim_add_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;LINK;RESOURCES" ${ARGN})
  set(sources "")
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB found CONFIGURE_DEPENDS ${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # A library target exists only once its folder has code.
    return()
  endif()
  add_library(${name} SHARED ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default)
  if(ARG_RESOURCES)
    zentrim_compile_resources(${name} ${ARG_RESOURCES})
  endif()
endfunction()

# zentrim_add_tests(NAME FOLDER LINK lib...)
# One GoogleTest program per subsystem folder, made of FOLDER/tests/*.cpp.
function(zentrim_add_tests name folder)
  if(NOT ZENTRIM_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} zentrim_test_main)
  # Every test source sees the same GoogleTest printers for the system's text, so that
  # failure messages show CString as text and no two sources instantiate them differently.
  target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/platform/core/tests/TextPrinting.h)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# GoogleTest is built from Debian's sources with the tree's own flags, so that it shares
# the sanitizer settings of the code under test.
macro(zentrim_setup_googletest)
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  else()
    find_package(GTest REQUIRED)
    add_library(gtest ALIAS GTest::gtest)
    add_library(gmock ALIAS GTest::gmock)
  endif()
endmacro()
