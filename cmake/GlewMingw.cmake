# zd_glew_static: GLEW 2.2 as a static MinGW library for the Windows build. Debian has no MinGW
# GLEW package, so scripts/build-glew-mingw.sh compiles it from Debian's source package into the
# build tree the first time the project is configured.
set(ZD_GLEW_MINGW_DIR ${CMAKE_BINARY_DIR}/_deps CACHE PATH "Where the MinGW GLEW build lives")
set(_zd_glew ${ZD_GLEW_MINGW_DIR}/glew)

if(NOT EXISTS ${_zd_glew}/lib/libglew32s.a)
  message(STATUS "Building GLEW for MinGW in ${ZD_GLEW_MINGW_DIR}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ZD_MINGW_CC=${CMAKE_C_COMPILER}
            ${PROJECT_SOURCE_DIR}/scripts/build-glew-mingw.sh ${ZD_GLEW_MINGW_DIR}
    RESULT_VARIABLE _zd_glew_result)
  if(NOT _zd_glew_result EQUAL 0)
    message(FATAL_ERROR "scripts/build-glew-mingw.sh failed (${_zd_glew_result})")
  endif()
endif()

add_library(zd_glew_static STATIC IMPORTED GLOBAL)
set_target_properties(zd_glew_static PROPERTIES
  IMPORTED_LOCATION ${_zd_glew}/lib/libglew32s.a
  INTERFACE_INCLUDE_DIRECTORIES ${_zd_glew}/include
  INTERFACE_COMPILE_DEFINITIONS "GLEW_STATIC;GLEW_NO_GLU"
  INTERFACE_LINK_LIBRARIES "opengl32;gdi32;user32")
