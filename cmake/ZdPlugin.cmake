# zd_add_plugin(<target> <sources...>): a loadable FFGL plugin (.so / .dll) on zd_core, with the
# two exported entry points of src/plugin/Entry.cpp. Link the library's registration record (the
# one definition of ffgl::registeredPlugin) and its effect into the target. The Linux module
# exports exactly plugMain and SetLogCallback; the Windows DLL carries its C/C++ runtime.
set(ZD_PLUGIN_DIR ${CMAKE_CURRENT_LIST_DIR}/../src/plugin)

function(zd_add_plugin target)
  add_library(${target} MODULE ${ZD_PLUGIN_DIR}/Entry.cpp ${ARGN})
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
endfunction()
