# SPDX-License-Identifier: MIT
# What keeps builds cheap; included by the top-level CMakeLists before any
# target is made, korvane_speed_up_targets() called after the last one.
#
# ccache: every compile goes through it when it is installed and no other
# launcher was chosen. Its base directory is the checkout, so it hashes the
# paths of sources and headers relative to the build folder, and the source
# folder is mapped to "." in file names (__FILE__, debug information): a clone
# in another folder, built in a build folder of the same name, finds what the
# developer's builds left in the cache. Sanitizer reports then name files as
# ./build/asan/../../sprite/..., which resolves from the top of the checkout.
option(KORVANE_CCACHE "Compile through ccache when it is installed" ON)
# The libraries of many files compile as a few large files (unity builds):
# the headers they share (CLI11, Qt, the sprite library) are parsed a few
# times instead of once per file. tools/tidy.sh turns this off: clang-tidy
# checks the files themselves.
option(KORVANE_UNITY "Compile the larger libraries as unity builds" ON)
# The tests and probes compile without optimisation in every build; the
# libraries they test keep the build type's flags.
option(KORVANE_TESTS_O0 "Compile the test executables at -O0" ON)

if(KORVANE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(KORVANE_CCACHE_PROGRAM ccache)
  find_program(KORVANE_ENV_PROGRAM env)
  if(KORVANE_CCACHE_PROGRAM AND KORVANE_ENV_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${KORVANE_ENV_PROGRAM} CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      ${KORVANE_CCACHE_PROGRAM})
  endif()
endif()
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)

# korvane_project_targets(VAR DIR): the targets made in DIR and below it.
function(korvane_project_targets var dir)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    korvane_project_targets(below ${subdir})
    list(APPEND found ${below})
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# korvane_speed_up_targets(): the unity builds, and -O0 for the executables of
# the tests folder.
function(korvane_speed_up_targets)
  if(KORVANE_UNITY)
    # Every static library of four or more C++ files: measured on two cores,
    # korvane-cli's library compiles in a third of the time its files take one
    # by one (each of them parses CLI11), the window's libraries in about
    # half (Qt). Batches of eight keep a one-file change from recompiling a
    # whole library.
    korvane_project_targets(targets ${PROJECT_SOURCE_DIR})
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      # Not the fuzz build's copy of the whole sprite library: there files of
      # different levels would share a unity file, and two levels' helpers of
      # the same name would clash only in that build.
      if(type STREQUAL "STATIC_LIBRARY" AND NOT target STREQUAL "sprite_fuzz")
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.(cpp|cxx|cc)$")
        list(LENGTH sources count)
        if(count GREATER_EQUAL 4)
          set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
        endif()
      endif()
    endforeach()
  endif()
  # Qt Test gives every target that links it its absolute source and build
  # folders as definitions (for QFINDTESTDATA, which no test uses): a clone in
  # another folder would compile every Qt test again.
  if(TARGET Qt6::Test)
    get_target_property(definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
    if(definitions)
      list(FILTER definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
      set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${definitions}")
    endif()
  endif()
  if(KORVANE_TESTS_O0 AND TARGET test_support)
    get_property(test_targets DIRECTORY ${PROJECT_SOURCE_DIR}/tests PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS test_targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_compile_options(${target} PRIVATE -O0)
      endif()
    endforeach()
  endif()
endfunction()
