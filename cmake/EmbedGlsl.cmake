# zd_embed_glsl(<target> <namespace> <files...>)
# Turns each .glsl file into a string constant `<namespace>::<name>` (name = file name without
# .glsl, non-identifier characters as '_'), declared in the generated header
# <namespace>/Embedded.h, and `<namespace>::file::<name>`, an embedded::GlslFile that also names
# the file it came from (an effect body handed to SetupFX that way can be reloaded from a folder
# of bodies while it runs). The texts are rebuilt whenever a .glsl file changes.
set(ZD_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake)

function(zd_embed_glsl target ns)
  set(outdir ${CMAKE_CURRENT_BINARY_DIR}/embedded/${ns})
  file(MAKE_DIRECTORY ${outdir})
  set(header "#pragma once\n// Generated from the .glsl files; do not edit.\n")
  string(APPEND header "#ifndef ZD_EMBEDDED_GLSL_FILE\n#define ZD_EMBEDDED_GLSL_FILE\nnamespace embedded {\n"
         "// An embedded .glsl file: the name of the file and its text.\n"
         "struct GlslFile {\n    const char* name;\n    const char* text;\n};\n}  // namespace embedded\n#endif\n")
  string(APPEND header "namespace ${ns} {\n")
  set(files_decl "namespace file {\n")
  set(sources)
  foreach(f ${ARGN})
    get_filename_component(abs ${f} ABSOLUTE)
    get_filename_component(name ${f} NAME)
    set(file_name ${name})
    string(REGEX REPLACE "\\.glsl$" "" name ${name})
    string(MAKE_C_IDENTIFIER ${name} name)
    set(out ${outdir}/${name}.cpp)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DIN=${abs} -DOUT=${out} -DNS=${ns} -DNAME=${name} -DFILE_NAME=${file_name}
              -P ${ZD_EMBED_SCRIPT}
      DEPENDS ${abs} ${ZD_EMBED_SCRIPT} VERBATIM)
    list(APPEND sources ${out})
    string(APPEND header "extern const char* const ${name};\n")
    string(APPEND files_decl "extern const embedded::GlslFile ${name};\n")
  endforeach()
  string(APPEND header "${files_decl}}  // namespace file\n}  // namespace ${ns}\n")
  file(CONFIGURE OUTPUT ${outdir}/Embedded.h CONTENT "${header}")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/embedded)
endfunction()
