# Debian binary packages, one per install component, made by CPack
# (scripts/package configures a Release build for /usr and runs it):
#   runtime    libsatutil1        the shared library and its SONAME link
#   dev        libsatutil-dev     headers, static library, unversioned link,
#                                 CMake package, satutil.pc
#   examples   satutil-examples   the example programs and the sample data tree
#   paramform  satutil-paramform  the parameter-form page and its command
# A package is made for each of these components that has install rules, so
# satutil-paramform appears as soon as something is installed with
# COMPONENT paramform.
# The changelog of each package is gzip-compressed, as Debian wants it.
find_program(SATUTIL_GZIP gzip)
if(NOT SATUTIL_GZIP)
  message(STATUS "gzip not found: no Debian packages (target package)")
  return()
endif()

set(SATUTIL_PACKAGE_MAINTAINER "satutil maintainers <maintainers@satutil.example>"
  CACHE STRING "Maintainer field of the Debian packages")
set(SATUTIL_PACKAGE_RELEASE 1 CACHE STRING "Debian revision of the packages")

set(_deb_version "${PROJECT_VERSION}-${SATUTIL_PACKAGE_RELEASE}")
set(_soversion ${PROJECT_VERSION_MAJOR})
set(_runtime_package libsatutil${_soversion})
set(_known_components runtime dev examples paramform)

get_cmake_property(_components COMPONENTS)
foreach(_component IN LISTS _components)
  if(NOT _component IN_LIST _known_components)
    message(WARNING "install component '${_component}' belongs to no Debian package: "
      "give its install rules one of the components ${_known_components}, "
      "or add a package for it to ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endforeach()
set(CPACK_COMPONENTS_ALL "")
foreach(_component IN LISTS _known_components)
  if(_component IN_LIST _components)
    list(APPEND CPACK_COMPONENTS_ALL ${_component})
  endif()
endforeach()

# What Debian asks of every package: its copyright file and its changelog in
# /usr/share/doc/<package>/. Only a component install (as CPack does) brings
# them, so a plain `cmake --install` stays as it was.
set(_debian ${CMAKE_CURRENT_LIST_DIR}/debian)
set(_deb_work ${PROJECT_BINARY_DIR}/debian)
configure_file(${_debian}/copyright.in ${_deb_work}/copyright @ONLY)
configure_file(${_debian}/changelog.in ${_deb_work}/changelog @ONLY)
# -n leaves the name and time out of the header: the same changelog gives
# the same bytes (Debian flags timestamped gzip files).
execute_process(COMMAND ${SATUTIL_GZIP} -9nc ${_deb_work}/changelog
  OUTPUT_FILE ${_deb_work}/changelog.Debian.gz RESULT_VARIABLE _gzip_status)
if(NOT _gzip_status EQUAL 0)
  message(FATAL_ERROR "gzip of ${_deb_work}/changelog failed")
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${_runtime_package})
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libsatutil-dev)
set(CPACK_DEBIAN_EXAMPLES_PACKAGE_NAME satutil-examples)
set(CPACK_DEBIAN_PARAMFORM_PACKAGE_NAME satutil-paramform)
foreach(_component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${_component} _c)
  install(FILES ${_deb_work}/copyright ${_deb_work}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${_c}_PACKAGE_NAME}
    COMPONENT ${_component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME satutil)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SATUTIL_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SATUTIL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SOURCE satutil)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The run-time package. CPack would call ldconfig from generated maintainer
# scripts whenever it looks at the library's dependencies itself; Debian
# wants the ldconfig trigger instead, and no scripts. So CPack looks at no
# file here, the shlibs file and the trigger come as control files, and the
# dependencies are read with dpkg-shlibdeps when cpack runs (cmake/debian/cpack-time.cmake).
configure_file(${_debian}/shlibs.in ${_deb_work}/runtime/shlibs @ONLY)
configure_file(${_debian}/triggers ${_deb_work}/runtime/triggers COPYONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${_deb_work}/runtime/shlibs ${_deb_work}/runtime/triggers)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "utility library of the satellite-data processing tools
satutil offers the command-line programs of a suite of satellite-data
processing tools their common services as C functions: option lists and
parameter files, an argument parser with text and JSON help, a leveled
logger with pluggable backends, hash tables and a priority queue,
grid-resolution and geodesic helpers, path and file-format helpers,
multi-dimensional arrays, numeric text tables and interpolation.

This package holds the shared library.")

# The development package: what its CMake package and satutil.pc need to work.
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
  "${_runtime_package} (= ${_deb_version}), libjansson-dev, libgeographiclib-dev, pkgconf | pkg-config")
set(CPACK_DEBIAN_DEV_DESCRIPTION "utility library of the satellite-data processing tools (development)
satutil offers the command-line programs of a suite of satellite-data
processing tools their common services as C functions, some with C++
standard-string forms and two callable from Fortran.

This package holds the headers, the static library, the CMake package
(find_package(satutil CONFIG)) and the pkg-config file satutil.pc.")

# The examples link the library of the same build; dpkg-shlibdeps finds it in
# the build tree (cmake/debian/cpack-time.cmake) and the package dependency is named here.
set(CPACK_DEBIAN_EXAMPLES_PACKAGE_SECTION science)
set(CPACK_DEBIAN_EXAMPLES_PACKAGE_DEPENDS "${_runtime_package} (>= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_EXAMPLES_DESCRIPTION "example programs and sample data of the satutil library
track_resample resamples a ground track at a fixed along-track spacing on
the WGS 84 ellipsoid; satutil-options-demo, satutil-argpar-demo and
satutil-swap-dump show option lists and parameter files, the argument
parser with its JSON help, and byte-order helpers.

The sample data tree is in /usr/share/satutil: the first lines of its
tracks/sample_track.par give the command that resamples the sample track.
track_resample and the first two demos list their options when run with
the argument help.")

# The parameter form: a page and a command, the same on every architecture.
# Its dependencies are those of the command (set them here with
# CPACK_DEBIAN_PARAMFORM_PACKAGE_DEPENDS).
set(CPACK_DEBIAN_PARAMFORM_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PARAMFORM_PACKAGE_ARCHITECTURE all)
# The command is a Python 3 script of the standard library only.
set(CPACK_DEBIAN_PARAMFORM_PACKAGE_DEPENDS "python3")
set(CPACK_DEBIAN_PARAMFORM_DESCRIPTION "browser form of the options of programs built on satutil
satutil-paramform runs a program built on satutil, takes the description of
its options that the program writes (its JSON help or its ParamInfo
document) and writes one self-contained HTML page: a form of the program's
options that gives the parameter file and the equivalent command line.
The page itself is in /usr/share/satutil/paramform/.")

# Settings that need the built files or cpack's own run.
file(GENERATE OUTPUT ${_deb_work}/cpack-project.cmake CONTENT
"set(SATUTIL_PACKAGE_LIBRARY \"$<TARGET_FILE:satutil>\")
set(SATUTIL_PACKAGE_WORK_DIR \"${_deb_work}\")
set(SATUTIL_PACKAGE_INSTALL_PREFIX \"${CMAKE_INSTALL_PREFIX}\")
include(\"${_debian}/cpack-time.cmake\")
")
set(CPACK_PROJECT_CONFIG_FILE ${_deb_work}/cpack-project.cmake)

include(CPack)
