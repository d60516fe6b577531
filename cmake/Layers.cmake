# Include roots of the layers. Every layer gets a folder of its own under the
# build tree that holds links to its headers only, laid out as the sources
# include them ("platform/text.h", "convert/forms/tconvform.h"). A target adds
# its own root; the roots of the layers below come with the targets it links.
#
#   zandor_layer_headers(<out-var> <layer> DIRECTORY <dir>)   the folder <dir> as <layer>/
#   zandor_layer_headers(<out-var> <layer> FILES <headers>)   each src/<sub>/<h> as <sub>/<h>
#   zandor_layer_headers(<out-var> <layer> FORMS <dirs>)      each src/<sub>/forms as <sub>/forms
function(zandor_layer_headers out layer)
  cmake_parse_arguments(ARG "" "DIRECTORY" "FILES;FORMS" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${layer})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  if(ARG_DIRECTORY)
    get_filename_component(name ${ARG_DIRECTORY} NAME)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${ARG_DIRECTORY} ${root}/${name} SYMBOLIC)
  endif()
  foreach(header IN LISTS ARG_FILES)
    get_filename_component(sub_dir ${header} DIRECTORY)
    get_filename_component(sub ${sub_dir} NAME)
    get_filename_component(name ${header} NAME)
    file(MAKE_DIRECTORY ${root}/${sub})
    file(CREATE_LINK ${header} ${root}/${sub}/${name} SYMBOLIC)
  endforeach()
  foreach(forms IN LISTS ARG_FORMS)
    get_filename_component(sub_dir ${forms} DIRECTORY)
    get_filename_component(sub ${sub_dir} NAME)
    file(MAKE_DIRECTORY ${root}/${sub})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${forms} ${root}/${sub}/forms SYMBOLIC)
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# A library of one layer from its sources, seeing its own include root and the
# layers it links. A layer without sources of its own (headers only, or
# nothing yet) is an interface library, so the layers above still link it.
#
#   zandor_layer_library(<target> SOURCES <cpp...> INCLUDES <root> LINKS <targets...> [QT])
function(zandor_layer_library target)
  cmake_parse_arguments(ARG "QT" "INCLUDES" "SOURCES;LINKS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${ARG_INCLUDES})
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
    if(ARG_QT)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${ARG_INCLUDES})
    target_link_libraries(${target} INTERFACE ${ARG_LINKS})
  endif()
endfunction()
