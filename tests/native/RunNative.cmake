# Configures, builds and runs the native sanitizer build of this folder (see CMakeLists.txt).
# Called by ctest with -DSOURCE=<this folder> -DBINARY=<native build folder>.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "native ${what} failed (${rc})")
  endif()
endfunction()

# A clean environment for the host compiler: nothing of the cross build leaks in.
unset(ENV{CC})
unset(ENV{CXX})
unset(ENV{CMAKE_TOOLCHAIN_FILE})
set(ENV{ASAN_OPTIONS} "detect_leaks=1:abort_on_error=0:halt_on_error=1")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1")

# The same build program as the cross build, which is the one that is surely installed.
if(GENERATOR)
  set(generator -G ${GENERATOR})
endif()
if(NOT EXISTS ${BINARY}/CMakeCache.txt)
  run(configure ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} ${generator} -DCMAKE_BUILD_TYPE=RelWithDebInfo)
endif()
run(build ${CMAKE_COMMAND} --build ${BINARY} --parallel)
run(tests ${BINARY}/native_streaming --gtest_brief=1)
