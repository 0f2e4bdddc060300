# Makes the Debian package of the build folder BUILD_DIR with cpack in WORK, lists it (dpkg-deb -c:
# the programs, manual pages, completion, copyright and, with PYTHON true, the Python module),
# reads its control fields (dpkg-deb -f: the dependencies dpkg-shlibdeps found), extracts it into
# WORK/root (dpkg-deb -x) and runs the extracted vpexplore, and the module with PYTHON_EXECUTABLE.
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
file(GLOB deb "${WORK}/vpscan_*.deb")
if(NOT status EQUAL 0 OR NOT deb)
  message(FATAL_ERROR "cpack -G DEB failed: ${out}")
endif()

execute_process(COMMAND dpkg-deb -c "${deb}" OUTPUT_VARIABLE listing RESULT_VARIABLE status)
set(wanted usr/bin/vpscan usr/bin/vpscan_crossed usr/bin/vpscan_ext usr/bin/vpexplore usr/share/man/man1/vpexplore.1
           usr/share/man/man1/vpscan.1 usr/share/man/man1/vpscan_ext.1 usr/share/bash-completion/completions/vpexplore
           usr/share/zsh/site-functions/_vpexplore usr/share/fish/vendor_completions.d/vpexplore.fish
           usr/share/doc/vpscan/copyright)
if(WITH_MPI)
  list(APPEND wanted usr/bin/vpexplore-mpi usr/share/man/man1/vpexplore-mpi.1)
endif()
if(PYTHON_EXECUTABLE)
  list(APPEND wanted usr/lib/python3/dist-packages/vpscan.pth)
endif()
foreach(file ${wanted})
  if(NOT listing MATCHES " \\./${file}\n")
    message(FATAL_ERROR "${file} is not in the package:\n${listing}")
  endif()
endforeach()
foreach(unwanted "include/vpscan" "libvpscan_model.a" "cmake/vpscan")
  if(listing MATCHES "${unwanted}")
    message(FATAL_ERROR "the C++ package's ${unwanted} is in the Debian package")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -f "${deb}" Package Depends OUTPUT_VARIABLE control)
if(NOT control MATCHES "Package: vpscan\n" OR NOT control MATCHES "libc6 \\(>= " OR NOT control MATCHES "libstdc\\+\\+6")
  message(FATAL_ERROR "the control fields lack the shared libraries' packages:\n${control}")
endif()

execute_process(COMMAND dpkg-deb -x "${deb}" "${WORK}/root" RESULT_VARIABLE status)
execute_process(COMMAND "${WORK}/root/usr/bin/vpexplore" point 0 1 0.5 0.5 0.5 OUTPUT_VARIABLE out
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out MATCHES "^s\t0.083333333333333315\n")
  message(FATAL_ERROR "the extracted vpexplore does not run: ${status} ${out}")
endif()
if(PYTHON_EXECUTABLE)
  # The .pth line names the module's folder as installed under /usr; here it is under WORK/root.
  file(READ "${WORK}/root/usr/lib/python3/dist-packages/vpscan.pth" folder)
  string(STRIP "${folder}" folder)
  execute_process(COMMAND "${PYTHON_EXECUTABLE}" -c "import sys; sys.path.insert(0, sys.argv[1]); import vpscan; print(repr(float(vpscan.evaluate(0, 1, 0.5, 0.5, 0.5)['s'])))" "${WORK}/root${folder}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "0.08333333333333331\n")
    message(FATAL_ERROR "the extracted module does not run: ${status} ${out} ${error}")
  endif()
endif()
file(REMOVE_RECURSE "${WORK}")
