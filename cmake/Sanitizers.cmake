# ZD_SANITIZE: everything built with AddressSanitizer and UndefinedBehaviorSanitizer (undefined
# behaviour stops the program). With clang the code also carries libFuzzer's coverage, so the same
# build runs the tests and the plugMain fuzz target (tools/fuzz).
option(ZD_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(ZD_SANITIZE)
  if(WIN32)
    message(FATAL_ERROR "ZD_SANITIZE is for the Linux build")
  endif()
  set(_zd_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${_zd_sanitizers})
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fsanitize=fuzzer-no-link)
    set(ZD_FUZZ ON)
  endif()
endif()

# ZD_TSAN: everything built with ThreadSanitizer, for the tests of several render threads at once
# (tests/threads). scripts/test.sh builds only those in build-tsan.
option(ZD_TSAN "Build with ThreadSanitizer" OFF)

if(ZD_TSAN)
  if(WIN32 OR ZD_SANITIZE)
    message(FATAL_ERROR "ZD_TSAN is for the Linux build, without ZD_SANITIZE")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
