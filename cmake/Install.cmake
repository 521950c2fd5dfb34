# What `cmake --install <build> --prefix <dir>` lays out: one build (one host flavour, one
# architecture) per prefix.
#
#   <dir>/bin/                     host40.dll, Varnelpack.dll, the mingw runtime DLLs
#   <dir>/lib/                     the import libraries (libhost40.dll.a, libVarnelpack.dll.a)
#   <dir>/include/                 the public headers: host/, package/, treeview/, inplace/
#   <dir>/lib/cmake/Varnelpack/    VarnelpackConfig.cmake, its version file, the targets
#   <dir>/share/Varnelpack/        Application.manifest (common controls 6), for an application's
#                                  resources
#
# Builds of other flavours or architectures carry DLLs of the same names, so each goes into a
# prefix of its own. Named <root>/Varnelpack-<flavour>-<processor> (Varnelpack-40-i686),
# they are all found through CMAKE_PREFIX_PATH=<root>, because find_package looks into
# <prefix>/<name>*/lib/cmake/<name>*/; the version file then takes only the build of the
# application's architecture and flavour (VARNEL_INSTALL_NAME is that folder name).

# The platform's default prefix of a Windows build means nothing on a build machine that is
# not Windows; there the install goes under the build folder unless a prefix is given.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND NOT CMAKE_HOST_WIN32)
  set(CMAKE_INSTALL_PREFIX ${CMAKE_BINARY_DIR}/install CACHE PATH "Install prefix" FORCE)
endif()

string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" _varnel_arch)
set(VARNEL_INSTALL_NAME "Varnelpack-${HOST_FLAVOUR}-${_varnel_arch}")
unset(_varnel_arch)

# The flavour an application gets when it names none (Varnelpack_HOST_FLAVOUR).
set(HOST_FLAVOUR_DEFAULT 40)

set(VARNEL_INSTALL_BINDIR bin)
set(VARNEL_INSTALL_LIBDIR lib)
set(VARNEL_INSTALL_INCLUDEDIR include)
set(VARNEL_INSTALL_CMAKEDIR lib/cmake/Varnelpack)
set(VARNEL_INSTALL_DATADIR share/Varnelpack)

# Installs public headers under include/, each at the path it is included by: BASE is the
# folder the build includes them from, the headers are given relative to it.
function(varnel_install_headers BASE)
  foreach(header ${ARGN})
    get_filename_component(folder ${header} DIRECTORY)
    install(FILES ${BASE}/${header} DESTINATION ${VARNEL_INSTALL_INCLUDEDIR}/${folder})
  endforeach()
endfunction()

# The three libraries (host, package, inspector) with their import libraries, the mingw
# runtime beside them, the application manifest, and the CMake package: the exported
# targets Varnelpack::host, Varnelpack::Varnelpack and Varnelpack::Inspector, the
# configuration and its version file. Called once the targets exist.
function(varnel_install_package)
  include(CMakePackageConfigHelpers)
  install(TARGETS host varnelpack varnelinspector EXPORT VarnelpackTargets
          RUNTIME DESTINATION ${VARNEL_INSTALL_BINDIR}
          LIBRARY DESTINATION ${VARNEL_INSTALL_BINDIR}
          ARCHIVE DESTINATION ${VARNEL_INSTALL_LIBDIR})
  install(FILES ${VARNEL_RUNTIME_DLL_PATHS} DESTINATION ${VARNEL_INSTALL_BINDIR})
  # The manifest the test programs are built with (common controls 6), for an application's
  # resources (Varnelpack_MANIFEST names it).
  install(FILES ${PROJECT_SOURCE_DIR}/resources/Application.manifest
          DESTINATION ${VARNEL_INSTALL_DATADIR})
  install(EXPORT VarnelpackTargets NAMESPACE Varnelpack:: FILE VarnelpackTargets.cmake
          DESTINATION ${VARNEL_INSTALL_CMAKEDIR})

  # The DLLs an application needs beside its executable, as the configuration lists them.
  get_target_property(host_name host OUTPUT_NAME)
  get_target_property(package_name varnelpack OUTPUT_NAME)
  get_target_property(inspector_name varnelinspector OUTPUT_NAME)
  set(VARNEL_BIN_DLLS ${host_name}.dll ${package_name}.dll ${inspector_name}.dll ${VARNEL_RUNTIME_DLLS})
  set(out ${CMAKE_BINARY_DIR}/package-config)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/PackageConfig.cmake.in
    ${out}/VarnelpackConfig.cmake
    INSTALL_DESTINATION ${VARNEL_INSTALL_CMAKEDIR}
    PATH_VARS VARNEL_INSTALL_BINDIR VARNEL_INSTALL_DATADIR)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/PackageConfigVersion.cmake.in
    ${out}/VarnelpackConfigVersion.cmake @ONLY)
  install(FILES ${out}/VarnelpackConfig.cmake ${out}/VarnelpackConfigVersion.cmake
          DESTINATION ${VARNEL_INSTALL_CMAKEDIR})
endfunction()
