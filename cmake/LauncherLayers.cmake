# The launcher library is built in layers, one library per folder under launcher/.
#
# cvn_add_layer(<folder> [BELOW <folder>...] [USES <library>...] [SOURCES <file>...])
#   Creates cvn_<folder>, an object library: its objects end up in libcvnapp, and it
#   links only the layers named after BELOW (which bring their own layers beneath).
#   USES names the third-party libraries the folder's own code calls.
#
# With CVN_LAYER_LINK_CHECK on, each layer is also linked on its own into a shared
# library (cvn_<folder>_alone) together with the layers beneath it and nothing else, with
# undefined symbols refused: code that calls into a folder above its own fails there,
# even when its include slipped past the include check (scripts/check-layers).
option(CVN_LAYER_LINK_CHECK "Link each launcher layer alone to catch calls that point up" ON)

function(cvn_add_layer folder)
  cmake_parse_arguments(L "" "" "BELOW;USES;SOURCES" ${ARGN})
  set(target cvn_${folder})
  add_library(${target} OBJECT ${L_SOURCES})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/launcher)
  set(below_targets)
  foreach(layer IN LISTS L_BELOW)
    list(APPEND below_targets cvn_${layer})
  endforeach()
  target_link_libraries(${target} PUBLIC ${below_targets} ${L_USES})
  cvn_set_warnings(${target})

  # Every layer beneath, however far down, for the stand-alone link.
  set(all_below)
  foreach(layer IN LISTS below_targets)
    get_property(deeper GLOBAL PROPERTY ${layer}_LAYERS_BELOW)
    list(APPEND all_below ${layer} ${deeper})
  endforeach()
  list(REMOVE_DUPLICATES all_below)
  set_property(GLOBAL PROPERTY ${target}_LAYERS_BELOW ${all_below})
  set_property(GLOBAL APPEND PROPERTY CVN_LAUNCHER_LAYERS ${target})

  if(CVN_LAYER_LINK_CHECK)
    # Object libraries give their objects only to the targets that link them directly,
    # so the stand-alone library names every layer beneath (the static platform layer
    # comes through the usage requirements).
    list(FILTER all_below EXCLUDE REGEX "^cvn_platform$")
    add_library(${target}_alone SHARED)
    set_target_properties(${target}_alone PROPERTIES AUTOMOC OFF)
    target_link_libraries(${target}_alone PRIVATE ${target} ${all_below})
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE)
      target_link_options(${target}_alone PRIVATE LINKER:--no-undefined)
    endif()
  endif()
endfunction()
