# Turns the template directory into one C++ source file holding a constant table of
# (key, content) entries, sorted by key as unsigned bytes so that lookups can binary-search.

function(quarn_embed_templates template_dir output)
  file(GLOB_RECURSE templates CONFIGURE_DEPENDS LIST_DIRECTORIES false "${template_dir}/*")
  # The list itself is a dependency: deleting a template changes it (and re-globbing rewrites
  # it only then), so a removed file does not stay embedded until a clean build.
  set(listing "${output}.list")
  string(REPLACE ";" "\n" listing_text "${templates}")
  file(CONFIGURE OUTPUT "${listing}" CONTENT "${listing_text}\n" @ONLY)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -DTEMPLATE_DIR=${template_dir} -DOUTPUT=${output}
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedTemplatesScript.cmake"
    DEPENDS ${templates} "${listing}"
            "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedTemplatesScript.cmake"
    COMMENT "Embedding templates"
    VERBATIM)
endfunction()
