# zd_add_plugin(<target> [NO_CHECK] [ENTRY <file>] <sources...>): a loadable FFGL plugin (.so /
# .dll) on zd_core, with the two exported entry points of src/plugin/Entry.cpp (or of ENTRY). Link
# the library's registration record (the one definition of ffgl::registeredPlugin) and its effect
# into the target. The Linux module exports exactly plugMain and SetLogCallback; the Windows DLL
# carries its C/C++ runtime. Unless NO_CHECK, the build checks that the effect's programs compile
# (cmake/FXBaseEffect.cmake).
set(ZD_PLUGIN_DIR ${CMAKE_CURRENT_LIST_DIR}/../src/plugin)

function(zd_add_plugin target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_CHECK" "ENTRY" "")
  if(NOT arg_ENTRY)
    set(arg_ENTRY ${ZD_PLUGIN_DIR}/Entry.cpp)
  endif()
  add_library(${target} MODULE ${arg_ENTRY} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE zd_core)
  set_target_properties(${target} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
  if(WIN32)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  else()
    target_link_options(${target} PRIVATE -Wl,--version-script=${ZD_PLUGIN_DIR}/exports.map)
    if(NOT ZD_SANITIZE)  # the sanitizers' runtime comes with the program that loads the plugin
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ZD_PLUGIN_DIR}/exports.map)
  endif()
  if(NOT arg_NO_CHECK)
    _fxbase_check_plugin(${target} ${arg_UNPARSED_ARGUMENTS})
  endif()
endfunction()
