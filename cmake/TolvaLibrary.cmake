# One static library per source folder. Sources are found by globbing, so a
# new file in a folder joins its library without touching any CMake file.
#
#   tolva_library(<target> <folder> [DEPS <targets>...] [EXCLUDE <subfolders>...])
#
# EXCLUDE leaves out subfolders that are libraries of their own.
function(tolva_library target folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${folder}/*.cpp" "${folder}/*.h")
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "/${folder}/${excluded}/")
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One GoogleTest executable per test folder; each test case becomes a ctest
# entry named Suite.Case, so `ctest -R Suite` picks one subject.
#
#   tolva_test_suite(<target> <folder> DEPS <targets>...)
function(tolva_test_suite target folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE tolva_testsupport ${ARG_DEPS})
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
               TIMEOUT 300)
endfunction()
