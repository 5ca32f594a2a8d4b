# Every header is named by its layer's folder ("core/freq/real6.h",
# "console/console.h"), yet a target may reach only the layers it depends on.
# The source tree has no include root: the build tree holds one per layer,
# with that layer's folder alone in it (a link), and a target gets the roots
# of the layers it links. So a core file that names a console header does
# not compile.
set(KM_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layers)

# The include root of the folder `folder`, made once. A folder inside a
# layer ("core/text") gets a root of its own ("core-text"), so that its
# sources see that folder alone.
function(km_layer_root folder out)
  string(REPLACE "/" "-" name ${folder})
  set(root ${KM_LAYER_ROOTS}/${name})
  if(NOT EXISTS ${root}/${folder})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# A library of one layer: its own folder's root, public, so that those who
# link it can name its headers.
function(km_layer_library target folder)
  add_library(${target} STATIC ${ARGN})
  km_layer_root(${folder} root)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# A library of part of a layer whose users may see only a seam of it: its
# own sources have the whole folder's root, those who link it the seam's.
function(km_layer_part target folder seam)
  add_library(${target} STATIC ${ARGN})
  km_layer_root(${folder} root)
  target_include_directories(${target} PRIVATE ${root})
  target_link_libraries(${target} PUBLIC ${seam})
endfunction()

# The part of a folder that other layers may see: a root of the target's
# own holding only the headers named, each a link to its source. Made afresh
# at each configure, so that a header taken off the list is gone from it.
function(km_layer_seam target folder)
  set(root ${KM_LAYER_ROOTS}/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header ${ARGN})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
  endforeach()
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${root})
endfunction()
