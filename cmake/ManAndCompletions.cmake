# The man page and the bash, zsh and fish completions, generated at build time. The
# component names in them come from the template directory, the one list the program embeds.

function(quarn_man_and_completions template_dir output_dir)
  file(GLOB components CONFIGURE_DEPENDS "${template_dir}/ui/*")
  # The list itself is a dependency, as for the embedded templates: deleting a component
  # changes it, so that the pages do not keep offering the component until a clean build.
  set(listing "${output_dir}/components.list")
  string(REPLACE ";" "\n" listing_text "${components}")
  file(CONFIGURE OUTPUT "${listing}" CONTENT "${listing_text}\n" @ONLY)
  set(sources
    "${PROJECT_SOURCE_DIR}/doc/quarn.1.in"
    "${PROJECT_SOURCE_DIR}/completions/quarn.bash.in"
    "${PROJECT_SOURCE_DIR}/completions/_quarn.in"
    "${PROJECT_SOURCE_DIR}/completions/quarn.fish.in")
  set(outputs "${output_dir}/quarn.1" "${output_dir}/quarn.bash" "${output_dir}/_quarn"
              "${output_dir}/quarn.fish")
  # The date on the man page: SOURCE_DATE_EPOCH when set (reproducible builds), else today.
  string(TIMESTAMP man_date "%Y-%m-%d" UTC)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND "${CMAKE_COMMAND}" -DTEMPLATE_DIR=${template_dir} -DOUTPUT_DIR=${output_dir}
            "-DSOURCES=${sources}" -DVERSION=${PROJECT_VERSION} -DMAN_DATE=${man_date}
            "-DCOPYRIGHT=${QUARN_COPYRIGHT}"
            "-DDEFAULT_REGISTRY_URL=https://${QUARN_REGISTRY_HOST}/quarn/registry/main"
            -DQUARN_CURL_LIBRARY=${QUARN_CURL_LIBRARY}
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ManAndCompletionsScript.cmake"
    DEPENDS ${components} "${listing}" ${sources}
            "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ManAndCompletionsScript.cmake"
    COMMENT "Generating the man page and the shell completions"
    VERBATIM)
  add_custom_target(quarn_man_and_completions ALL DEPENDS ${outputs})
endfunction()
