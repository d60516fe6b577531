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
