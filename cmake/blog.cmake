# blog_library(NAME [DEPS target...])
# A library from the .cpp files of the calling folder (not its subfolders); a folder with
# headers only becomes an INTERFACE library. Includes are written from the repository root:
#   #include "internal/platform/http/app.hpp"
function(blog_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# blog_library_sources(SOURCES_VAR OTHERS_VAR NAME)
# The .cpp files of blog library NAME and of the blog libraries it depends on, and the libraries
# from outside the tree that these link, for a program that builds that code with flags of its
# own. The calling folder must find those outside libraries as the libraries' folders do.
function(blog_library_sources sources_var others_var name)
  set(sources "")
  set(others "")
  set(pending ${name})
  set(seen "")
  while(pending)
    list(POP_FRONT pending library)
    if(library IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${library})
    if(NOT TARGET ${library})
      list(APPEND others ${library})
      continue()
    endif()
    get_target_property(imported ${library} IMPORTED)
    if(imported)
      list(APPEND others ${library})
      continue()
    endif()
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(deps ${library} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(library_sources ${library} SOURCES)
      list(APPEND sources ${library_sources})
      get_target_property(deps ${library} LINK_LIBRARIES)
    endif()
    if(deps)
      list(APPEND pending ${deps})
    endif()
  endwhile()
  set(${sources_var} ${sources} PARENT_SCOPE)
  set(${others_var} ${others} PARENT_SCOPE)
endfunction()

# blog_test(NAME [PREFIX text] [SOURCES file...] [DEPS target...] [LABELS label...])
# A GoogleTest executable; without SOURCES it takes the folder's .cpp files. Each test case
# becomes a CTest test, its name led by PREFIX when one is given. Label "db" marks tests that
# need the MariaDB of `make test`, "smtp" those that need the SMTP peer, "e2e" those that run
# the built server.
function(blog_test name)
  cmake_parse_arguments(ARG "" "PREFIX" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_SOURCES)
    return()  # a test folder whose first file is still being written
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Tests run in the source folder and find the build folder through BLOG_BINARY_DIR
  # (scripts/test exports BLOG_SOURCE_DIR too). Property values must not hold ";", which the
  # discovery script would split, so only the first label is kept.
  set(properties ENVIRONMENT "BLOG_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(ARG_LABELS)
    list(GET ARG_LABELS 0 label)
    list(APPEND properties LABELS "${label}")
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${ARG_PREFIX}"
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    PROPERTIES ${properties})
endfunction()

# blog_bench(NAME [SOURCES file...] [DEPS target...]): a Google Benchmark executable.
function(blog_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
