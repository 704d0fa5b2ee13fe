# Read by cpack (CPACK_PROJECT_CONFIG_FILE), with SATUTIL_PACKAGE_LIBRARY (the
# built shared library), SATUTIL_PACKAGE_WORK_DIR and
# SATUTIL_PACKAGE_INSTALL_PREFIX set by cmake/packaging.cmake.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

# The folders (the multiarch library folder among them) were chosen when the
# build was configured, for the prefix it was configured with.
if(NOT SATUTIL_PACKAGE_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "The Debian packages install into /usr, but this build was configured "
    "for ${SATUTIL_PACKAGE_INSTALL_PREFIX}: configure it with -DCMAKE_INSTALL_PREFIX=/usr "
    "(scripts/package does).")
endif()

find_program(SATUTIL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT SATUTIL_DPKG_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps (package dpkg-dev) is needed to make the packages: "
    "scripts/install-deps installs it.")
endif()

# The run-time package's dependencies, as CPack would find them, but without
# the maintainer scripts it would add (cmake/packaging.cmake says why).
# dpkg-shlibdeps wants to run beside a debian/control.
set(_dir ${SATUTIL_PACKAGE_WORK_DIR}/shlibdeps)
file(MAKE_DIRECTORY ${_dir}/debian)
file(WRITE ${_dir}/debian/control "")
execute_process(COMMAND ${SATUTIL_DPKG_SHLIBDEPS} -O ${SATUTIL_PACKAGE_LIBRARY}
  WORKING_DIRECTORY ${_dir}
  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _status
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _status EQUAL 0 OR NOT _out MATCHES "^shlibs:Depends=(.+)$")
  message(FATAL_ERROR "dpkg-shlibdeps -O ${SATUTIL_PACKAGE_LIBRARY} failed: ${_err}")
endif()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")

# The examples need the library of this build, which is in no installed
# package yet: dpkg-shlibdeps finds it in the build tree, and the dependency
# on its package is named in cmake/packaging.cmake.
get_filename_component(_libdir ${SATUTIL_PACKAGE_LIBRARY} DIRECTORY)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${_libdir})
