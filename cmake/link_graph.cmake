# The link graph of the tree's libraries must stay acyclic: dependencies point
# one way, from the program down through the subsystems to core and platform.
# A library that links one above it (directly or through others) makes every
# library in the loop part of each other, so the configure step refuses it.

# Depth-first walk; a node met again while it is still open closes a cycle.
function(_vm_link_visit node path)
  get_property(found GLOBAL PROPERTY _VM_LINK_CYCLE)
  if(found)
    return()
  endif()
  get_property(state GLOBAL PROPERTY "_VM_LINK_STATE_${node}")
  if(state STREQUAL "done")
    return()
  endif()
  if(state STREQUAL "open")
    # Report the loop itself, from the first visit of the node back to it.
    string(FIND "${path} -> " " ${node} -> " at)
    if(at EQUAL -1)
      set(loop "${path} -> ${node}")
    else()
      math(EXPR at "${at} + 1")
      string(SUBSTRING "${path}" ${at} -1 loop)
      set(loop "${loop} -> ${node}")
    endif()
    set_property(GLOBAL PROPERTY _VM_LINK_CYCLE "${loop}")
    return()
  endif()
  set_property(GLOBAL PROPERTY "_VM_LINK_STATE_${node}" open)
  get_property(deps GLOBAL PROPERTY "_VM_LINK_DEPS_${node}")
  foreach(dep IN LISTS deps)
    _vm_link_visit("${dep}" "${path} -> ${node}")
  endforeach()
  set_property(GLOBAL PROPERTY "_VM_LINK_STATE_${node}" done)
endfunction()

# vm_find_link_cycle(<out-var> <graph-prefix> <node>...): each node's direct
# links are in the variable <graph-prefix><node>; links to names that are not
# among the nodes are ignored. Sets <out-var> to the first loop found
# ("a -> b -> a"), or to an empty string when there is none.
function(vm_find_link_cycle out prefix)
  set(nodes ${ARGN})
  set_property(GLOBAL PROPERTY _VM_LINK_CYCLE "")
  foreach(node IN LISTS nodes)
    set(deps)
    foreach(dep IN LISTS ${prefix}${node})
      if(dep IN_LIST nodes)
        list(APPEND deps "${dep}")
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY "_VM_LINK_DEPS_${node}" "${deps}")
    set_property(GLOBAL PROPERTY "_VM_LINK_STATE_${node}" "")
  endforeach()
  foreach(node IN LISTS nodes)
    _vm_link_visit("${node}" "")
  endforeach()
  get_property(found GLOBAL PROPERTY _VM_LINK_CYCLE)
  string(REGEX REPLACE "^ -> " "" found "${found}")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(_vm_collect_libraries dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  set(libs)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC|SHARED|OBJECT|MODULE)_LIBRARY$")
      list(APPEND libs ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _vm_collect_libraries("${sub}" sub_libs)
    list(APPEND libs ${sub_libs})
  endforeach()
  set(${out} "${libs}" PARENT_SCOPE)
endfunction()

# vm_check_link_graph(): fails the configure step when the libraries of this
# project link in a loop, or a runner library links or includes one above it.
# Call it once, after every folder is added.
function(vm_check_link_graph)
  _vm_collect_libraries("${PROJECT_SOURCE_DIR}" libs)
  foreach(lib IN LISTS libs)
    get_target_property(links ${lib} LINK_LIBRARIES)
    if(NOT links)
      set(links)
    endif()
    set(_vm_graph_${lib} "${links}")
  endforeach()
  vm_find_link_cycle(cycle _vm_graph_ ${libs})
  if(cycle)
    message(FATAL_ERROR "The libraries link in a loop: ${cycle}. "
                        "A library may link only libraries below it.")
  endif()
  _vm_check_runner_layers()
endfunction()

# ---- the order of the runner's libraries ----
# The runner's libraries are layers listed from the bottom up (runner/
# CMakeLists.txt): a library links and includes only those below it. A link or
# an include of one above it reaches past the boundary tables even where the
# two do not loop yet, so the configure step refuses it too.

# vm_find_layer_violation(<out-var> <links-prefix> <includes-prefix> <layer>...):
# the layers are listed from the bottom up. Each layer's direct links are in
# the variable <links-prefix><layer>; the includes of its files in
# <includes-prefix><layer>, one "<included layer>:<file>" entry per include.
# Links and includes of names that are not among the layers are ignored. Sets
# <out-var> to a text naming the first link or include of a layer above
# ("a links c, which is above it"; "a/x.cpp includes c, which is above a"), or
# to an empty string when there is none.
function(vm_find_layer_violation out links_prefix includes_prefix)
  set(layers ${ARGN})
  foreach(layer IN LISTS layers)
    list(FIND layers "${layer}" rank)
    foreach(dep IN LISTS ${links_prefix}${layer})
      list(FIND layers "${dep}" dep_rank)
      if(dep_rank GREATER rank)
        set(${out} "${layer} links ${dep}, which is above it" PARENT_SCOPE)
        return()
      endif()
    endforeach()
    foreach(entry IN LISTS ${includes_prefix}${layer})
      string(FIND "${entry}" ":" colon)
      if(colon EQUAL -1)
        continue()
      endif()
      string(SUBSTRING "${entry}" 0 ${colon} dep)
      math(EXPR after "${colon} + 1")
      string(SUBSTRING "${entry}" ${after} -1 file)
      list(FIND layers "${dep}" dep_rank)
      if(dep_rank GREATER rank)
        set(${out} "${file} includes ${dep}, which is above ${layer}" PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# vm_collect_layer_includes(<out-var> <root> <folder> <prefix>): the includes
# of "<prefix>/<layer>/..." in the headers and sources under <root>/<folder>,
# as "<layer>:<folder>/<file>" entries (file names relative to <root>).
function(vm_collect_layer_includes out root folder prefix)
  file(GLOB_RECURSE files "${root}/${folder}/*.h" "${root}/${folder}/*.cpp" "${root}/${folder}/*.inl")
  set(entries)
  foreach(f IN LISTS files)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"${prefix}/[A-Za-z0-9_]+/")
    file(RELATIVE_PATH name "${root}" "${f}")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"${prefix}/([A-Za-z0-9_]+)/.*$" "\\1" dep "${line}")
      list(APPEND entries "${dep}:${name}")
    endforeach()
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# vm_set_runner_layers(<layer>...): records the runner's layers from the bottom
# up (runner/CMakeLists.txt); the library of layer x is runner_x, its files
# are in runner/x.
function(vm_set_runner_layers)
  set_property(GLOBAL PROPERTY _VM_RUNNER_LAYERS ${ARGN})
endfunction()

# Fails the configure step when a runner library links or includes one above
# it in the recorded order.
function(_vm_check_runner_layers)
  get_property(layers GLOBAL PROPERTY _VM_RUNNER_LAYERS)
  if(NOT layers)
    return()
  endif()
  foreach(layer IN LISTS layers)
    set(_vm_layer_links_${layer})
    if(TARGET runner_${layer})
      get_target_property(links runner_${layer} LINK_LIBRARIES)
      foreach(link IN LISTS links)
        if(link MATCHES "^runner_(.+)$")
          list(APPEND _vm_layer_links_${layer} "${CMAKE_MATCH_1}")
        endif()
      endforeach()
    endif()
    vm_collect_layer_includes(_vm_layer_includes_${layer} "${PROJECT_SOURCE_DIR}" "runner/${layer}" "runner")
  endforeach()
  vm_find_layer_violation(violation _vm_layer_links_ _vm_layer_includes_ ${layers})
  if(violation)
    message(FATAL_ERROR "The runner's libraries are out of order: ${violation}. "
                        "A library links and includes only libraries below it (runner/CMakeLists.txt).")
  endif()
endfunction()
