cmake_minimum_required(VERSION 3.25)
# The loop finder behind the configure step's link-graph check, on small graphs.
include("${SOURCE_DIR}/cmake/link_graph.cmake")

function(expect_cycle expected)
  vm_find_link_cycle(found g_ ${ARGN})
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "nodes [${ARGN}]: expected '${expected}', found '${found}'")
  endif()
endfunction()

# A layered tree with a shared base (a diamond) and links to outside names.
set(g_app world draw shell core ZLIB::ZLIB)
set(g_draw world gfx core)
set(g_world shell core)
set(g_gfx core platform_gfx)
set(g_shell core)
set(g_core platform)
set(g_platform)
expect_cycle("" app draw world gfx shell core platform)

# The base linking the program back.
set(g_core platform app)
expect_cycle("app -> world -> shell -> core -> app" app draw world gfx shell core platform)
# Found whichever node the walk starts from; the report is the loop alone,
# without the path that led into it.
expect_cycle("shell -> core -> app -> world -> shell" shell world core app draw gfx platform)
expect_cycle("world -> shell -> core -> app -> world" draw gfx world shell core app platform)

# Two libraries linking each other, and a library linking itself.
set(g_core platform)
set(g_gfx core draw)
expect_cycle("draw -> gfx -> draw" app draw world gfx shell core platform)
set(g_gfx core)
set(g_shell core shell)
expect_cycle("shell -> shell" app draw world gfx shell core platform)

# A loop among names that are not nodes is not this graph's.
set(g_shell core)
set(g_outside app)
expect_cycle("" app draw world gfx shell core platform)
