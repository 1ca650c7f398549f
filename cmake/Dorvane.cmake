# Helpers shared by the libraries, programs, tests and benchmarks.

function(dorvane_add_subdirectories parent)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${parent}
       ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/${child}/CMakeLists.txt)
      add_subdirectory(${parent}/${child})
    endif()
  endforeach()
endfunction()

# dorvane_add_library(name DEPENDS lib...)
# A static library of every .cpp file in the current folder and its
# subfolders, except subfolders that are libraries of their own (they have a
# CMakeLists.txt), published as dorvane::<name>, with src/ as include root so
# that code includes "common/colors.h", "engine/dataset.h" and so on.  A
# library reaches another only through DEPENDS, which keeps the layers: the
# engine core knows no driver, a driver no other driver.
function(dorvane_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(here ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${here}/*.cpp ${here}/*.h)
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${here}/*/CMakeLists.txt)
  foreach(list_file IN LISTS nested)
    get_filename_component(child ${list_file} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${child}/")
  endforeach()
  add_library(dorvane_${name} STATIC ${sources})
  add_library(dorvane::${name} ALIAS dorvane_${name})
  target_include_directories(dorvane_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(dorvane_${name} PUBLIC ${ARG_DEPENDS})
  set_target_properties(dorvane_${name} PROPERTIES AUTOMOC ON)
  set_property(GLOBAL APPEND PROPERTY DORVANE_LIBRARIES dorvane::${name})
endfunction()

# dorvane_add_tests(LABEL label LIBS lib... [SOURCES extra.cpp...])
# One test executable per tst_*.cpp file in the current folder.  Tests run
# with the offscreen platform, their own configuration folder (so the
# registry store never touches the user's), and QtTest skips of a whole test
# reported as skips.
function(dorvane_add_tests)
  cmake_parse_arguments(ARG "" "LABEL" "LIBS;SOURCES" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(test_source IN LISTS tests)
    get_filename_component(test_name ${test_source} NAME_WE)
    dorvane_add_test(${test_name} LABEL ${ARG_LABEL} LIBS ${ARG_LIBS}
                     SOURCES ${test_source} ${ARG_SOURCES})
  endforeach()
endfunction()

function(dorvane_add_test test_name)
  cmake_parse_arguments(ARG "" "LABEL" "LIBS;SOURCES;ENVIRONMENT" ${ARGN})
  add_executable(${test_name} ${ARG_SOURCES})
  set_target_properties(${test_name} PROPERTIES
    AUTOMOC ON
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${test_name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${test_name} PRIVATE ${ARG_LIBS} Qt6::Test)
  add_test(NAME ${test_name} COMMAND ${test_name})
  set(home ${CMAKE_BINARY_DIR}/testhome/${test_name})
  set_tests_properties(${test_name} PROPERTIES
    LABELS "${ARG_LABEL}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;XDG_RUNTIME_DIR=${home}/run;DORVANE_ALIASES=${home}/aliases.conf;DORVANE_SCREENSHOTS=${CMAKE_BINARY_DIR}/screenshots;DORVANE_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;${ARG_ENVIRONMENT}"
    # A QtTest whose initTestCase skips has skipped as a whole.
    SKIP_REGULAR_EXPRESSION "SKIP +: [A-Za-z0-9_:]+::initTestCase\\(\\)")
endfunction()

# dorvane_add_asan_test(name SOURCE test.cpp INSTRUMENT lib... LIBS lib...
#                       [LABEL label] [ENVIRONMENT ...])
# The test once more with AddressSanitizer, for code that reads damaged
# files: the sources of the INSTRUMENT libraries are compiled into the test
# so that a read outside a buffer fails it; LIBS supply the rest,
# uninstrumented.  Nothing is added where the compiler has no AddressSanitizer.
function(dorvane_add_asan_test name)
  cmake_parse_arguments(ARG "" "LABEL;SOURCE" "INSTRUMENT;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT DEFINED DORVANE_HAVE_ASAN)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS -fsanitize=address)
    set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=address)
    check_cxx_source_compiles("int main() { return 0; }" DORVANE_HAVE_ASAN)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
  endif()
  if(NOT DORVANE_HAVE_ASAN)
    return()
  endif()
  set(sources ${ARG_SOURCE})
  set(definitions "")
  foreach(lib IN LISTS ARG_INSTRUMENT)
    get_target_property(lib_sources dorvane_${lib} SOURCES)
    list(FILTER lib_sources INCLUDE REGEX "\\.cpp$")
    list(APPEND sources ${lib_sources})
    # The library's own definitions, which its sources are written for.
    get_target_property(lib_definitions dorvane_${lib} COMPILE_DEFINITIONS)
    if(lib_definitions)
      list(APPEND definitions ${lib_definitions})
    endif()
  endforeach()
  dorvane_add_test(${name} LABEL ${ARG_LABEL} LIBS ${ARG_LIBS} SOURCES ${sources}
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1" ${ARG_ENVIRONMENT})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${name} PRIVATE ${definitions})
  target_compile_options(${name} PRIVATE -fsanitize=address -fno-omit-frame-pointer -O1)
  target_link_options(${name} PRIVATE -fsanitize=address)
endfunction()
