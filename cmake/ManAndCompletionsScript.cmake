# Script mode: cmake -DTEMPLATE_DIR=... -DOUTPUT_DIR=... -DSOURCES=a.in;b.in -DVERSION=...
#   -DMAN_DATE=... -DCOPYRIGHT=... -DDEFAULT_REGISTRY_URL=... -DQUARN_CURL_LIBRARY=...
#   -P ManAndCompletionsScript.cmake
# Each source X.in becomes OUTPUT_DIR/X with the component names filled in.

file(GLOB files RELATIVE "${TEMPLATE_DIR}/ui" "${TEMPLATE_DIR}/ui/*.tsx")
set(names "")
foreach(file IN LISTS files)
  string(REGEX REPLACE "\\.tsx$" "" name "${file}")
  list(APPEND names "${name}")
endforeach()
list(SORT names COMPARE STRING)
if(NOT names)
  message(FATAL_ERROR "no components under ${TEMPLATE_DIR}/ui")
endif()

list(JOIN names " " QUARN_COMPONENTS)
# The man page lists them in bold, separated by commas.
set(QUARN_MAN_COMPONENTS "")
list(LENGTH names count)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  list(GET names ${index} name)
  string(REPLACE "-" "\\-" roff_name "${name}")
  if(index EQUAL last)
    string(APPEND QUARN_MAN_COMPONENTS ".BR ${roff_name} .")
  else()
    string(APPEND QUARN_MAN_COMPONENTS ".BR ${roff_name} ,\n")
  endif()
endforeach()
set(PROJECT_VERSION "${VERSION}")
set(QUARN_MAN_DATE "${MAN_DATE}")
set(QUARN_COPYRIGHT "${COPYRIGHT}")
set(QUARN_DEFAULT_REGISTRY_URL "${DEFAULT_REGISTRY_URL}")

foreach(source IN LISTS SOURCES)
  get_filename_component(name "${source}" NAME)
  string(REGEX REPLACE "\\.in$" "" name "${name}")
  configure_file("${source}" "${OUTPUT_DIR}/${name}" @ONLY)
endforeach()
