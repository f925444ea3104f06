# kestrimo_embed(<target> <namespace> <header-name>
#                FILES <key>=<file> ... [SCRIPTS <key>=<part> ...])
# Compiles files into a static library as byte arrays, so the program needs no
# asset files at run time. The generated header declares
#   std::optional<std::string_view> <namespace>::find(std::string_view key);
# and one `extern const std::string_view <namespace>::<identifier>` per file,
# where the identifier is the key with every non-alphanumeric character
# turned into '_'.
#
# SCRIPTS composes JavaScript: the parts given under one key, in the order
# given, become one script wrapped in a single strict-mode function that runs
# at once, so the parts share one scope and nothing leaks into the page's
# globals. The text is made at configure time, names its parts by their path
# below the project, and depends on nothing else, so it is the same on every
# machine; it is kept in <build>/.../embedded/scripts/<key> for reading.
function(kestrimo_embed target namespace header)
  cmake_parse_arguments(ARG "" "" "FILES;SCRIPTS" ${ARGN})
  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(source ${gen_dir}/${target}.cpp)
  set(inputs)
  set(decls)
  set(defs)
  set(table)
  set(files ${ARG_FILES})
  # Parts in order, grouped by key; each key is embedded like a file.
  set(script_keys)
  foreach(entry IN LISTS ARG_SCRIPTS)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 key)
    list(GET parts 1 file)
    get_filename_component(file ${file} ABSOLUTE)
    string(MAKE_C_IDENTIFIER "${key}" ident)
    if(NOT ident IN_LIST script_keys)
      list(APPEND script_keys ${ident})
      set(script_key_${ident} ${key})
      set(script_parts_${ident})
    endif()
    list(APPEND script_parts_${ident} ${file})
  endforeach()
  foreach(ident IN LISTS script_keys)
    set(key ${script_key_${ident}})
    set(names)
    set(body)
    foreach(file IN LISTS script_parts_${ident})
      list(APPEND inputs ${file})
      file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${file})
      list(APPEND names ${name})
      file(READ ${file} text)
      string(APPEND body "\n// ---- ${name}\n\n${text}")
    endforeach()
    list(JOIN names ", " names)
    string(REGEX REPLACE "^/+" "" relative "${key}")
    set(composed ${gen_dir}/scripts/${relative})
    file(WRITE ${composed}.in
      "// Composed at build time from ${names}; edit those.\n(() => {\n\"use strict\";\n${body}\n})();\n")
    configure_file(${composed}.in ${composed} COPYONLY)
    list(APPEND files ${key}=${composed})
  endforeach()
  foreach(entry IN LISTS files)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 key)
    list(GET parts 1 file)
    get_filename_component(file ${file} ABSOLUTE)
    # A composed script is remade by this function; its parts are the inputs.
    if(NOT file MATCHES "^${gen_dir}/scripts/")
      list(APPEND inputs ${file})
    endif()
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
