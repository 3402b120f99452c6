# Library sources are compiled a few to a translation unit too: most of their
# time went to the same headers again.
option(KALDRA_UNITY_LIBS "Compile library sources in unity batches" ON)
set(KALDRA_UNITY_LIB_BATCH 8 CACHE STRING "Library sources per unity batch")
# Sources whose file-local names clash with another source of their target:
# each is compiled alone.
include(${CMAKE_CURRENT_LIST_DIR}/SoloLibs.cmake)

# The names a source declares at file scope (lines from column 0): types,
# macros, aliases, and the variables and functions it defines, qualified ones
# (members defined out of line) and macro calls left out. Sources sharing one
# are not batched together, since a name one keeps in an unnamed namespace
# would be defined twice. A "using namespace" enters the list as such.
function(kaldra_file_scope_names file out)
  file(STRINGS ${file} lines REGEX "^(#define|[A-Za-z_])")
  set(names)
  foreach(line IN LISTS lines)
    if(line MATCHES "^(namespace|template|extern \"C\"|return)[ <{]")
      continue()
    elseif(line MATCHES "^using namespace")
      list(APPEND names "using namespace")
    elseif(line MATCHES "^(#define|struct|class|union|enum class|enum struct|enum|using) +([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names ${CMAKE_MATCH_2})
    elseif(line MATCHES "^[A-Za-z_][^=(;{]*[^A-Za-z0-9_:~]([A-Za-z_][A-Za-z0-9_]*) *[=({[;]")
      set(name ${CMAKE_MATCH_1})
      if(NOT name MATCHES "^[A-Z0-9_]+$")
        list(APPEND names ${name})
      endif()
      # The later declarators of "int a = 1, b = 2;".
      if(line MATCHES "^[^(]*=")
        string(REGEX MATCHALL ", *[A-Za-z_][A-Za-z0-9_]* *[={]" more "${line}")
        foreach(m IN LISTS more)
          string(REGEX REPLACE "^, *([A-Za-z_][A-Za-z0-9_]*).*" "\\1" m "${m}")
          list(APPEND names ${m})
        endforeach()
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# kaldra_unity(TARGET BATCH SOLO-LIST-VARIABLE [BY_NAMES] SOURCES...): compiles
# the target's sources in unity batches of at most BATCH sources, but those
# listed in the variable (paths from the top), which are compiled alone. With
# BY_NAMES each source goes to the first batch that declares none of its
# file-scope names (library sources, with their many file-local constants);
# else the batches are runs of sources in order (test sources, which share
# helpers' names and using-directives freely).
function(kaldra_unity name batch solo_var)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A batch includes its sources, so g++ takes each for a header and warns
    # of the types they keep in unnamed namespaces.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  set(srcs ${ARGN})
  if(NOT srcs)
    return()
  endif()
  list(GET srcs 0 first)
  if(NOT first STREQUAL BY_NAMES)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    foreach(f ${srcs})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
      if(rel IN_LIST ${solo_var})
        set_source_files_properties(${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
    return()
  endif()
  list(REMOVE_AT srcs 0)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set(groups 0)
  foreach(f ${srcs})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
    if(rel IN_LIST ${solo_var} OR NOT f MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    kaldra_file_scope_names(${f} names)
    if("using namespace" IN_LIST names)
      # It would reach into the sources batched after it.
      continue()
    endif()
    set(at -1)
    set(i 0)
    while(i LESS groups)
      if(count_${i} LESS batch)
        set(free ON)
        foreach(n IN LISTS names)
          if(n IN_LIST names_${i})
            set(free OFF)
            break()
          endif()
        endforeach()
        if(free)
          set(at ${i})
          break()
        endif()
      endif()
      math(EXPR i "${i} + 1")
    endwhile()
    if(at LESS 0)
      set(at ${groups})
      math(EXPR groups "${groups} + 1")
      set(count_${at} 0)
      set(names_${at})
    endif()
    math(EXPR count_${at} "${count_${at}} + 1")
    list(APPEND names_${at} ${names})
    set_source_files_properties(${f} PROPERTIES UNITY_GROUP ${name}_${at})
  endforeach()
endfunction()

# kaldra_library(NAME DIRS dir...): one static library from every .cpp below the
# given folders (tests excluded). Users link it with kaldra_link_whole so that
# classes registering from static initialisers are kept.
function(kaldra_library name)
  cmake_parse_arguments(K "" "" "DIRS;DEPS;SYSLIBS" ${ARGN})
  set(srcs)
  foreach(d ${K_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  # Tests are left out by their place under this folder, so that a checkout
  # whose own path holds a folder named tests still builds.
  set(kept)
  foreach(f ${srcs})
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${f})
    if(NOT rel MATCHES "(^|/)tests/")
      list(APPEND kept ${f})
    endif()
  endforeach()
  set(srcs ${kept})
  if(NOT srcs)
    # A library still being started: keep the tree configurable.
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  if(KALDRA_UNITY_LIBS)
    kaldra_unity(${name} ${KALDRA_UNITY_LIB_BATCH} KALDRA_SOLO_LIBS BY_NAMES ${srcs})
  endif()
  foreach(dep ${K_DEPS})
    target_link_libraries(${name} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
  endforeach()
  target_link_libraries(${name} PUBLIC ${K_SYSLIBS})
  add_dependencies(${name} kaldra_data)
endfunction()

# Link libraries whole, so that no static registration is dropped.
function(kaldra_link_whole target)
  foreach(lib ${ARGN})
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
endfunction()

# How ctest runs each test binary. Starting a whole-archive binary (under a
# sanitizer above all) costs more than most cases, so by default each binary
# is a few ctest entries, each running one gtest shard of its cases; a failing
# entry prints its output, which names every failed case. 0 gives one ctest
# entry per case, for picking single cases with ctest -R.
set(KALDRA_TEST_SHARDS 4 CACHE STRING "ctest entries (gtest shards) per test binary; 0: one per case")
# Suites that use shared state from two threads or more are named *Threads
# (ObjectProviderThreads). The ThreadSanitizer tree runs only those, and builds
# only the test files that hold one.
option(KALDRA_THREADS_TESTS_ONLY "Build and run only the *Threads test suites" OFF)
set(KALDRA_TEST_RESULTS ${CMAKE_BINARY_DIR}/test-results)
# Extra compile options for the test sources only; scripts/test builds them at
# -O0 in the sanitizer trees, where optimising test code costs most of the build.
set(KALDRA_TEST_COMPILE_OPTIONS "" CACHE STRING "Extra compile options for test sources")
# Test sources are compiled a few to a translation unit: parsing GoogleTest,
# Qt and our headers again for each file was most of a build's CPU time.
option(KALDRA_UNITY_TESTS "Compile test sources in unity batches" ON)
set(KALDRA_UNITY_BATCH 8 CACHE STRING "Test sources per unity batch")
# Test sources whose file-local names clash with another source of their
# binary: each is compiled alone.
include(${CMAKE_CURRENT_LIST_DIR}/SoloTests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/OptimisedTests.cmake)

# GoogleTest's headers, parsed once for every test program: each test target
# reuses the precompiled header of kaldra_test_pch, compiled with the options
# the test sources get (a compiler takes a header precompiled with others for
# a fault, or passes over it). ccache leaves sources using a precompiled header
# uncached unless its sloppiness allows it (scripts/test sets it), so the header
# is off by default under ccache.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  option(KALDRA_TEST_PCH "Precompile GoogleTest's headers once for all test programs" OFF)
else()
  option(KALDRA_TEST_PCH "Precompile GoogleTest's headers once for all test programs" ON)
endif()

# The compile options of test sources.
function(kaldra_test_options name)
  # Position-independent code, as Qt asks of the test programs that link it,
  # so that one precompiled header fits every test program.
  target_compile_options(${name} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIC})
  # No fuzzer is linked into a test program: coverage hooks would only slow it.
  set_target_properties(${name} PROPERTIES KALDRA_NO_FUZZ_HOOKS ON)
  separate_arguments(options UNIX_COMMAND "${KALDRA_TEST_COMPILE_OPTIONS}")
  target_compile_options(${name} PRIVATE ${options})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Tests assign objects to themselves on purpose.
    target_compile_options(${name} PRIVATE -Wno-self-assign-overloaded)
  elseif(KALDRA_UNITY_TESTS)
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  if(KALDRA_TEST_PCH AND NOT name STREQUAL kaldra_test_pch)
    if(NOT TARGET kaldra_test_pch)
      add_library(kaldra_test_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
      target_link_libraries(kaldra_test_pch PRIVATE GTest::gtest GTest::gmock)
      kaldra_test_options(kaldra_test_pch)
      target_precompile_headers(kaldra_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    endif()
    target_precompile_headers(${name} REUSE_FROM kaldra_test_pch)
  endif()
endfunction()

# kaldra_tests(NAME LIBS lib... [DIRS dir...]): one GoogleTest binary from the
# .cpp files directly in the given folders (tests/ by default).
function(kaldra_tests name)
  cmake_parse_arguments(K "" "" "LIBS;DIRS" ${ARGN})
  if(NOT K_DIRS)
    set(K_DIRS tests)
  endif()
  set(srcs)
  foreach(d ${K_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  set(filter)
  set(excluded)
  if(KALDRA_THREADS_TESTS_ONLY)
    # Only the files with a *Threads suite, and those with no tests at all
    # (shared helpers), are built; a binary with none is left out of the build.
    set(filter --gtest_filter=*Threads.*)
    set(kept)
    set(any_threads)
    foreach(f ${srcs})
      file(STRINGS ${f} threads REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\([A-Za-z0-9_]*Threads,")
      file(STRINGS ${f} cases REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
      if(threads)
        set(any_threads ON)
      endif()
      if(threads OR NOT cases)
        list(APPEND kept ${f})
      endif()
    endforeach()
    if(any_threads)
      set(srcs ${kept})
    else()
      set(excluded EXCLUDE_FROM_ALL)
    endif()
  endif()
  if(NOT srcs)
    return()
  endif()
  if(KALDRA_TEST_COMPILE_OPTIONS MATCHES "-O0")
    foreach(f ${srcs})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
      if(rel IN_LIST KALDRA_OPTIMISED_TESTS)
        set_source_files_properties(${f} PROPERTIES COMPILE_OPTIONS -O1
          SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  add_executable(${name} ${excluded} ${srcs})
  if(KALDRA_UNITY_TESTS)
    kaldra_unity(${name} ${KALDRA_UNITY_BATCH} KALDRA_SOLO_TESTS ${srcs})
  endif()
  kaldra_test_options(${name})
  kaldra_link_whole(${name} ${K_LIBS})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock Threads::Threads kaldra_test_support)
  add_dependencies(${name} kaldra_data)
  if(excluded)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY KALDRA_TEST_TARGETS ${name})
  if(KALDRA_TEST_SHARDS LESS 1)
    gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
      EXTRA_ARGS ${filter} PROPERTIES TIMEOUT 120)
    return()
  endif()
  # No more shards than source files: a small binary is one entry.
  list(LENGTH srcs shards)
  if(shards GREATER KALDRA_TEST_SHARDS)
    set(shards ${KALDRA_TEST_SHARDS})
  endif()
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    set(test ${name})
    if(shards GREATER 1)
      set(test ${name}.${i})
    endif()
    add_test(NAME ${test} COMMAND ${name} ${filter} --gtest_output=xml:${KALDRA_TEST_RESULTS}/${test}.xml
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    set_tests_properties(${test} PROPERTIES TIMEOUT 1200 LABELS gtest
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()
