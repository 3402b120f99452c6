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
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  if(NOT srcs)
    # A library still being started: keep the tree configurable.
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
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
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  kaldra_link_whole(${name} ${K_LIBS})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock Threads::Threads kaldra_test_support)
  add_dependencies(${name} kaldra_data)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120)
endfunction()
