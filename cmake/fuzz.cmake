# blog_fuzz_target([DEPS target...])
# A fuzz target from the .cpp files of the calling folder under tests/fuzz/, which define
# LLVMFuzzerTestOneInput; the target is named after the folder, and its seed corpus is the
# folder's corpus/ directory.
#   BLOG_FUZZ build:   fuzz/<name>, a libFuzzer binary (scripts/fuzz runs it).
#   BLOG_TESTS build:  tests/fuzz_replay_<name>, which feeds every corpus file to the target
#                      once; CTest runs it as the test fuzz_replay_<name> (label "fuzz").
function(blog_fuzz_target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  get_filename_component(name ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(BLOG_FUZZ)
    add_executable(fuzz_${name} ${srcs})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES
      OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    set(exe fuzz_${name})
  elseif(BLOG_TESTS)
    add_executable(fuzz_replay_${name} ${srcs} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    set_target_properties(fuzz_replay_${name} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME fuzz_replay_${name}
      COMMAND fuzz_replay_${name} ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
    set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS fuzz)
    set(exe fuzz_replay_${name})
  else()
    return()
  endif()
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS})
endfunction()
