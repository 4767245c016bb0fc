# Build helpers shared by every folder of the tree.

# vm_add_subdirs(<base> <dir>...): adds each <base>/<dir>. A listed folder
# without a CMakeLists.txt stops the configuration: a misspelt or missing
# folder must not quietly drop its library or its tests from the build.
function(vm_add_subdirs base)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${base}/${dir}/CMakeLists.txt")
      message(FATAL_ERROR
              "vm_add_subdirs: folder ${base}/${dir} (under ${CMAKE_CURRENT_SOURCE_DIR}) has no CMakeLists.txt")
    endif()
    add_subdirectory("${base}/${dir}")
  endforeach()
endfunction()

# The sanitizers' run-time options of a sanitized build (the asan preset):
# the tests carry them themselves, so that any way of running them (the
# preset, ctest --test-dir, a test program by hand through ctest) finds the
# leak suppressions of the system libraries (tests/lsan.supp).
# A test's time limit guards against a hang, not a slow machine: the
# sanitized programs run several times slower, and on a busy machine slower
# again, so their limits are VELMORANT_TIMEOUT_SCALE times the usual.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
  set(VELMORANT_TIMEOUT_SCALE 4)
  set(VELMORANT_SANITIZER_ENV
      "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
      "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../tests/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
else()
  set(VELMORANT_TIMEOUT_SCALE 1)
  set(VELMORANT_SANITIZER_ENV "")
endif()

# vm_sanitizer_env(): gives every test added with add_test in the calling
# folder the sanitizers' options (the GoogleTest programs of vm_test get them
# where they are discovered). Call it after the folder's last add_test.
function(vm_sanitizer_env)
  if(NOT VELMORANT_SANITIZER_ENV)
    return()
  endif()
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT ${VELMORANT_SANITIZER_ENV})
  endif()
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
  # Each program of a static build carries the debug sections of all it
  # links: two hundred of them took 9 GB. The optimized test programs keep
  # their symbols but no debug sections (a failing test is debugged in the
  # debug or asan preset, whose shared libraries hold them once).
  if(NOT VELMORANT_SHARED_LIBS AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
    target_link_options(${name} PRIVATE -Wl,--strip-debug)
  endif()
  # Tests find fixtures beside the sources and outputs in the build tree.
  target_compile_definitions(${name} PRIVATE VELMORANT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             VELMORANT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${VELMORANT_TIMEOUT_SCALE}")
  # The labels and the environment pass through three rounds of argument
  # parsing before they reach the generated test file; each round eats one
  # level of escaping.
  string(REPLACE ";" "\\\\\\\\\\\\\\;" T_LABELS "${T_LABELS}")
  # Broadcasts of every test stay on the loopback network.
  set(T_ENV "VELMORANT_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "VELMORANT_BINARY_DIR=${PROJECT_BINARY_DIR}"
            "VELMORANT_BROADCAST=127.255.255.255" ${VELMORANT_SANITIZER_ENV} ${T_ENVIRONMENT})
  string(REPLACE ";" "\\\\\\\\\\\\\\;" T_ENV "${T_ENV}")
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
               ENVIRONMENT "${T_ENV}")
endfunction()

# vm_library(<name> <sources>...): a library of the runner or the game, with the
# project root on its include path (headers are included as
# "runner/core/value.h"). Static, or shared with VELMORANT_SHARED_LIBS: every
# test program links the whole runner, and a sanitizer build of two hundred
# programs that each carry their own copy takes tens of gigabytes.
function(vm_library name)
  if(VELMORANT_SHARED_LIBS)
    add_library(${name} SHARED ${ARGN})
  else()
    add_library(${name} STATIC ${ARGN})
  endif()
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
endfunction()

# vm_glob_library(<name> [LIBS ...]): a library of every .cpp in the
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

# vm_embed_file(<target> <file> <symbol>): links a file into <target> as
# read-only data between the symbols <symbol> and <symbol>_end (declare them
# extern "C" const uint8_t[]). It may be called from another folder than the
# one that defines <target>.
function(vm_embed_file target file symbol)
  set(src "${CMAKE_CURRENT_BINARY_DIR}/${target}_${symbol}.cpp")
  file(WRITE "${src}.in"
    "// Generated by vm_embed_file.\n"
    "__asm__(\".section .rodata.${symbol},\\\"a\\\"\\n\"\n"
    "        \".global ${symbol}\\n\"\n"
    "        \".balign 16\\n\"\n"
    "        \"${symbol}:\\n\"\n"
    "        \".incbin \\\"${file}\\\"\\n\"\n"
    "        \".global ${symbol}_end\\n\"\n"
    "        \"${symbol}_end:\\n\"\n"
    "        \".previous\\n\");\n")
  configure_file("${src}.in" "${src}" COPYONLY)
  set_source_files_properties("${src}" TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS "${file}")
  target_sources(${target} PRIVATE "${src}")
endfunction()

# vm_embed_package(<target> <package-file> <symbol>): links a package file into
# <target> as vm_embed_file does. The loader reads a writable copy, so the
# linked-in bytes are never patched.
function(vm_embed_package target file symbol)
  vm_embed_file(${target} "${file}" ${symbol})
endfunction()
