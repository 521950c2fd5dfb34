cmake_minimum_required(VERSION 3.20)
# The steps of the install tests (see CMakeLists.txt here), run by ctest as
#   cmake -DSTEP=<layout|headers|example> -DBUILD=<build> -DWORK=<work folder> ... -P InstallCheck.cmake
# The package goes into WORK/PREFIX_NAME, and the applications find it through
# CMAKE_PREFIX_PATH=WORK, as several installed flavours and architectures would be found.

set(prefix ${WORK}/${PREFIX_NAME})
# The gcc runtime unwinds with DWARF-2 in 32-bit builds and with SEH in 64-bit ones.
if(POINTER_SIZE EQUAL 8)
  set(gcc_runtime libgcc_s_seh-1)
else()
  set(gcc_runtime libgcc_s_dw2-1)
endif()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
endfunction()

# Configures and builds the application project in SOURCE into WORK/<name> against the
# installed package alone, with the toolchain and the build program of the package's build.
function(build_against_prefix name)
  set(binary ${WORK}/${name})
  file(REMOVE_RECURSE ${binary})
  run("configuring ${name}" ${CMAKE_COMMAND} -S ${SOURCE} -B ${binary} -G ${GENERATOR}
      -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
      -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_PREFIX_PATH=${WORK} -DVarnelpack_HOST_FLAVOUR=${HOST_FLAVOUR}
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
  # The package came from the prefix, not from anywhere else.
  file(STRINGS ${binary}/CMakeCache.txt found REGEX "^Varnelpack_DIR:")
  if(NOT found STREQUAL "Varnelpack_DIR:PATH=${prefix}/lib/cmake/Varnelpack")
    message(FATAL_ERROR "${name} found the package elsewhere: ${found}")
  endif()
  run("building ${name}" ${CMAKE_COMMAND} --build ${binary})
endfunction()

# What the version file answers a request: suitable, unsuitable or incompatible. Each call
# has a scope of its own, so no answer leaks into the next.
function(version_answer out pointer_size flavour version)
  set(CMAKE_SIZEOF_VOID_P ${pointer_size})
  if(flavour)
    set(Varnelpack_HOST_FLAVOUR ${flavour})
  endif()
  if(version)
    set(PACKAGE_FIND_VERSION ${version})
    string(REGEX MATCH "^[0-9]+" PACKAGE_FIND_VERSION_MAJOR ${version})
  endif()
  include(${prefix}/lib/cmake/Varnelpack/VarnelpackConfigVersion.cmake)
  if(NOT PACKAGE_VERSION_COMPATIBLE)
    set(${out} incompatible PARENT_SCOPE)
  elseif(PACKAGE_VERSION_UNSUITABLE)
    set(${out} unsuitable PARENT_SCOPE)
  else()
    set(${out} suitable PARENT_SCOPE)
  endif()
endfunction()

if(STEP STREQUAL "layout")
  file(REMOVE_RECURSE ${WORK})
  run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

  set(expected
      bin/host${HOST_FLAVOUR}.dll bin/${PACKAGE_NAME}.dll bin/VarnelInspector.dll
      bin/${gcc_runtime}.dll bin/libstdc++-6.dll bin/libwinpthread-1.dll
      lib/libhost${HOST_FLAVOUR}.dll.a lib/lib${PACKAGE_NAME}.dll.a lib/libVarnelInspector.dll.a
      lib/cmake/Varnelpack/VarnelpackConfig.cmake lib/cmake/Varnelpack/VarnelpackConfigVersion.cmake
      lib/cmake/Varnelpack/VarnelpackTargets.cmake share/Varnelpack/Application.manifest
      include/host/Config.h include/host/Forms.h include/host/ComCtrls.h
      include/package/Config.h include/treeview/VarnelView.h include/inplace/VarnelEdit.h
      include/inspector/PropertyInspector.h)
  foreach(file ${expected})
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "not installed: ${file}")
    endif()
  endforeach()
  # The application manifest is the one the package's own programs are built with, and asks
  # for version 6 of the common controls.
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${MANIFEST}
                  ${prefix}/share/Varnelpack/Application.manifest RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "share/Varnelpack/Application.manifest is not ${MANIFEST}")
  endif()
  file(READ ${prefix}/share/Varnelpack/Application.manifest manifest)
  if(NOT manifest MATCHES "name=\"Microsoft\.Windows\.Common-Controls\" version=\"6\.0\.0\.0\"")
    message(FATAL_ERROR "the installed manifest asks for no version 6 of the common controls")
  endif()

  # Only the libraries and their public headers: no test, demo or benchmark program, and none
  # of the headers the units share inside the libraries.
  file(GLOB_RECURSE stray RELATIVE ${prefix} ${prefix}/*.exe ${prefix}/include/*Internal.h
       ${prefix}/include/package/Module.h ${prefix}/include/treeview/Accessibility.h)
  file(GLOB_RECURSE dlls RELATIVE ${prefix} ${prefix}/*.dll)
  list(FILTER dlls EXCLUDE REGEX "^bin/(host${HOST_FLAVOUR}|${PACKAGE_NAME}|VarnelInspector|${gcc_runtime}|libstdc\\+\\+-6|libwinpthread-1)\\.dll$")
  list(APPEND stray ${dlls})
  if(stray)
    message(FATAL_ERROR "installed but not part of the package: ${stray}")
  endif()

  # The application's pointer size | the flavour it asks for | the version it asks for |
  # the answer. Installed is version 1.0.0 of this build's flavour and pointer size.
  if(POINTER_SIZE EQUAL 8)
    set(other_size 4)
  else()
    set(other_size 8)
  endif()
  # An application that names no flavour gets 4.0.
  if(HOST_FLAVOUR EQUAL 40)
    set(unnamed suitable)
    set(other_flavour 30)
  else()
    set(unnamed unsuitable)
    set(other_flavour 40)
  endif()
  set(cases
      "${POINTER_SIZE}|||${unnamed}"
      "${POINTER_SIZE}|${HOST_FLAVOUR}|1.0|suitable"
      "${other_size}|${HOST_FLAVOUR}||unsuitable"
      "${POINTER_SIZE}|${other_flavour}||unsuitable"
      "${POINTER_SIZE}|${HOST_FLAVOUR}|2.0|incompatible"
      "${POINTER_SIZE}|${HOST_FLAVOUR}|1.1|incompatible")
  foreach(label IN LISTS cases)
    string(REPLACE "|" ";" fields "${label}")
    list(GET fields 0 pointer_size)
    list(GET fields 1 flavour)
    list(GET fields 2 version)
    list(GET fields 3 expected_answer)
    version_answer(answer "${pointer_size}" "${flavour}" "${version}")
    if(NOT answer STREQUAL expected_answer)
      message(FATAL_ERROR "version file, request ${label}: ${answer}, expected ${expected_answer}")
    endif()
  endforeach()
elseif(STEP STREQUAL "headers")
  build_against_prefix(headers)
elseif(STEP STREQUAL "example")
  build_against_prefix(example)
else()
  message(FATAL_ERROR "unknown step '${STEP}'")
endif()
