cmake_minimum_required(VERSION 3.25)
# The configure step's check of the runner's layer order
# (cmake/link_graph.cmake), on small graphs and a small tree of files.
include("${SOURCE_DIR}/cmake/link_graph.cmake")

function(expect_violation expected)
  vm_find_layer_violation(found l_ i_ ${ARGN})
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "layers [${ARGN}]: expected '${expected}', found '${found}'")
  endif()
endfunction()

set(layers core gfx shell world app)

# Links and includes down the order, and to names that are not layers.
set(l_core ZLIB::ZLIB platform)
set(l_gfx core platform_gfx)
set(l_shell core gfx)
set(l_world shell core)
set(l_app world shell gfx core)
set(i_core)
set(i_gfx "core:runner/gfx/device.cpp")
set(i_shell "gfx:runner/shell/window.cpp" "core:runner/shell/window.cpp" "platform:runner/shell/window.cpp")
set(i_world "shell:runner/world/frame.cpp")
set(i_app "world:runner/app/modules.cpp" "app:runner/app/modules.cpp")
expect_violation("" ${layers})

# A link one layer up, and one from the bottom to the top; a loop is not
# needed for the order to be broken.
set(l_shell core gfx world)
expect_violation("shell links world, which is above it" ${layers})
set(l_shell core gfx)
set(l_core platform app)
expect_violation("core links app, which is above it" ${layers})
set(l_core platform)

# An include of a layer above, with the file that has it; the first layer
# from the bottom that breaks the order is named.
set(i_world "shell:runner/world/frame.cpp" "app:runner/world/world.cpp")
expect_violation("runner/world/world.cpp includes app, which is above world" ${layers})
set(i_gfx "core:runner/gfx/device.cpp" "shell:runner/gfx/window.cpp")
expect_violation("runner/gfx/window.cpp includes shell, which is above gfx" ${layers})
set(i_gfx "core:runner/gfx/device.cpp")
set(i_world "shell:runner/world/frame.cpp")

# The order is the one given: the same graph is out of order when shell is
# listed below gfx.
expect_violation("shell links gfx, which is above it" core shell gfx world app)

# The includes of a tree of files: quoted includes of "runner/<layer>/", with
# spaces after the hash, in headers, sources and inline files; other includes
# and a commented-out one are not taken.
set(root "${WORK_DIR}/layer_tree")
file(REMOVE_RECURSE "${root}")
file(WRITE "${root}/runner/world/frame.cpp"
     "#include \"runner/world/frame.h\"\n#include <vector>\n#include \"platform/devices.h\"\n"
     "  #  include \"runner/shell/window.h\"\n// #include \"runner/app/modules.h\"\n")
file(WRITE "${root}/runner/world/frame.h" "#pragma once\n#include \"runner/core/value.h\"\n")
file(WRITE "${root}/runner/world/sub/save.inl" "#include \"runner/app/modules.h\"\n")
file(WRITE "${root}/runner/world/notes.txt" "#include \"runner/app/modules.h\"\n")
vm_collect_layer_includes(found "${root}" "runner/world" "runner")
list(SORT found)
set(expected "app:runner/world/sub/save.inl" "core:runner/world/frame.h" "shell:runner/world/frame.cpp"
             "world:runner/world/frame.cpp")
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "includes of the tree: expected '${expected}', found '${found}'")
endif()
set(i_world ${found})
expect_violation("runner/world/sub/save.inl includes app, which is above world" ${layers})
file(REMOVE_RECURSE "${root}")
