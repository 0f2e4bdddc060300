# cpack -G DEB (run in the build folder): one Debian package of what a user runs, the four programs
# (vpexplore-mpi too when built), the manual pages, the bash completion and, when built, the Python
# module; not the C++ package (component dev). Debian has no licence field: the licence is the
# package's /usr/share/doc/vpscan/copyright, in Debian's machine-readable form.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vpscan)
set(CPACK_PACKAGE_VENDOR "the vpscan developers")
set(CPACK_PACKAGE_CONTACT "the vpscan developers <vpscan@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Grid scans and the certified frontier of a two-component parameter model")
set(CPACK_PACKAGE_DESCRIPTION
    "vpscan, vpscan_crossed and vpscan_ext sweep the model's fixed 10^10-point grid; vpexplore scans any grid, evaluates points, plots the frontier and certifies it; vpexplore-mpi spreads scans over MPI ranks.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The libraries' dependencies from the binaries themselves (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnuplot-nox | gnuplot")
if(VPSCAN_MPI)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openmpi-bin")
endif()
set(vpscan_deb_components Unspecified debian)
if(VPSCAN_PYTHON)
  # The module is an extension for this interpreter's version alone; dpkg-shlibdeps sees its C
  # libraries only.
  set(vpscan_python "${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}")
  math(EXPR vpscan_next_minor "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "python3 (>= ${vpscan_python}~), python3 (<< ${Python_VERSION_MAJOR}.${vpscan_next_minor}), python3-numpy")
  list(APPEND vpscan_deb_components python)
  # Debian's interpreter reads /usr/lib/python3/dist-packages; this line there adds the module's folder.
  file(WRITE ${PROJECT_BINARY_DIR}/debian/vpscan.pth "/usr/${VPSCAN_PYTHON_INSTALL_DIR}\n")
  install(FILES ${PROJECT_BINARY_DIR}/debian/vpscan.pth DESTINATION lib/python3/dist-packages COMPONENT debian
          EXCLUDE_FROM_ALL)
endif()
file(READ ${PROJECT_SOURCE_DIR}/LICENSE vpscan_license)
string(REGEX REPLACE "\n\n" "\n.\n" vpscan_license "${vpscan_license}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" vpscan_license "${vpscan_license}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\nUpstream-Name: vpscan\n\n"
     "Files: *\nCopyright: 2026 the vpscan developers\nLicense: MIT\n ${vpscan_license}")
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL ${vpscan_deb_components})
include(CPack)
