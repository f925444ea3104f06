# kestrimo_embed(<target> <namespace> <header-name> FILES <key>=<file> ...)
# Compiles files into a static library as byte arrays, so the program needs no
# asset files at run time. The generated header declares
#   std::optional<std::string_view> <namespace>::find(std::string_view key);
# and one `extern const std::string_view <namespace>::<identifier>` per file,
# where the identifier is the key with every non-alphanumeric character
# turned into '_'.
function(kestrimo_embed target namespace header)
  cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(source ${gen_dir}/${target}.cpp)
  set(inputs)
  set(decls)
  set(defs)
  set(table)
  foreach(entry IN LISTS ARG_FILES)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 key)
    list(GET parts 1 file)
    get_filename_component(file ${file} ABSOLUTE)
    list(APPEND inputs ${file})
    string(MAKE_C_IDENTIFIER "${key}" ident)
    string(REGEX REPLACE "^_+" "" ident "${ident}")
    file(READ ${file} hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
    string(APPEND decls "extern const std::string_view ${ident};\n")
    string(APPEND defs "static const char ${ident}_bytes[] = {${bytes} 0};\nconst std::string_view ${ident}{${ident}_bytes, ${size}};\n")
    string(APPEND table "  if (key == \"${key}\") return ${ident};\n")
  endforeach()
  file(MAKE_DIRECTORY ${gen_dir}/embedded)
  file(WRITE ${gen_dir}/embedded/${header}.h.in
    "#pragma once\n// Generated at build time from the embedded files; do not edit.\n#include <optional>\n#include <string_view>\n\nnamespace ${namespace} {\n${decls}std::optional<std::string_view> find(std::string_view key);\n}  // namespace ${namespace}\n")
  configure_file(${gen_dir}/embedded/${header}.h.in ${gen_dir}/embedded/${header}.h COPYONLY)
  file(WRITE ${source}.in
    "#include \"embedded/${header}.h\"\n\nnamespace ${namespace} {\n${defs}\nstd::optional<std::string_view> find(std::string_view key) {\n${table}  return std::nullopt;\n}\n}  // namespace ${namespace}\n")
  configure_file(${source}.in ${source} COPYONLY)
  # Re-run the configuration when an embedded file changes.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${inputs})
  add_library(${target} STATIC ${source})
  target_include_directories(${target} PUBLIC ${gen_dir})
endfunction()
