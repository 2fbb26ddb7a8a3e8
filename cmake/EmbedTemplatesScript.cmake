# Script mode: cmake -DTEMPLATE_DIR=... -DOUTPUT=... -P EmbedTemplatesScript.cmake

file(GLOB_RECURSE keys LIST_DIRECTORIES false RELATIVE "${TEMPLATE_DIR}" "${TEMPLATE_DIR}/*")
# STRING order compares with std::string, that is byte by byte as unsigned values, and a
# proper prefix sorts first: the order Asset::get searches in.
list(SORT keys COMPARE STRING)

set(entries "")
set(index 0)
foreach(key IN LISTS keys)
  file(READ "${TEMPLATE_DIR}/${key}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # Every byte as a \xHH escape, in string-literal pieces of 32 bytes.
  set(literal "")
  set(offset 0)
  while(offset LESS hex_length)
    string(SUBSTRING "${hex}" ${offset} 64 chunk)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" chunk "${chunk}")
    string(APPEND literal "\n    \"${chunk}\"")
    math(EXPR offset "${offset} + 64")
  endwhile()
  if(literal STREQUAL "")
    set(literal "\"\"")
  endif()
  string(APPEND entries "    {\"${key}\", std::string_view(${literal}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(content "// Generated from the template directory at build time. Do not edit.
#include \"assets/asset_table.h\"

namespace quarn {

const AssetEntry kAssetTable[] = {
${entries}};

const std::size_t kAssetCount = ${index};

}  // namespace quarn
")

# Rewrite only on change so that an unchanged table does not trigger a rebuild.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
