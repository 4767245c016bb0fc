# Build helpers shared by every folder of the tree.

# vm_add_subdirs(<base> <dir>...): adds each <base>/<dir> that has a CMakeLists.txt.
# Subsystems land one at a time; a folder that is not there yet is skipped.
function(vm_add_subdirs base)
  foreach(dir IN LISTS ARGN)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${base}/${dir}/CMakeLists.txt")
      add_subdirectory("${base}/${dir}")
    endif()
  endforeach()
endfunction()

# vm_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [ENVIRONMENT VAR=value ...] [NO_MAIN])
# One GoogleTest binary per module. <name> starts with its module folder
# (core_values, net_sockets, ...) so `ctest -R core` selects a subsystem.
function(vm_test name)
  cmake_parse_arguments(T "NO_MAIN" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(T_ENV "VELMORANT_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "VELMORANT_BINARY_DIR=${PROJECT_BINARY_DIR}" ${T_ENVIRONMENT})
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
               ENVIRONMENT "${T_ENV}")
endfunction()

# vm_library(<name> <sources>...): a static library of the runner or the game,
# with the project root on its include path (headers are included as
# "runner/core/value.h").
function(vm_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
endfunction()

# vm_glob_library(<name> [LIBS ...]): a static library of every .cpp in the
# current folder (a subfolder with a CMakeLists.txt of its own is a library of its own), so parallel work on one subsystem
# never edits the same list.
function(vm_glob_library name)
  cmake_parse_arguments(L "" "" "LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  vm_library(${name} ${sources})
  if(L_LIBS)
    target_link_libraries(${name} PUBLIC ${L_LIBS})
  endif()
  if(L_PRIVATE_LIBS)
    target_link_libraries(${name} PRIVATE ${L_PRIVATE_LIBS})
  endif()
endfunction()

# vm_test_dir(<module> LIBS ... [LABELS ...] [ENVIRONMENT ...]): one test binary per test_<x>.cpp
# in the current folder, named <module>_<x>.
function(vm_test_dir module)
  cmake_parse_arguments(D "" "" "LIBS;LABELS;ENVIRONMENT" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp")
  foreach(t IN LISTS tests)
    get_filename_component(stem "${t}" NAME_WE)
    string(REGEX REPLACE "^test_" "" stem "${stem}")
    vm_test(${module}_${stem} SOURCES "${t}" LIBS ${D_LIBS} LABELS ${D_LABELS} ENVIRONMENT ${D_ENVIRONMENT})
  endforeach()
endfunction()
