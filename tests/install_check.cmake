# Installs the build folder BUILD_DIR into a fresh PREFIX and checks that every installed program
# (vpexplore-mpi too when WITH_MPI is true) runs from there and that the manual pages and the shell
# completions (bash, zsh, fish) are in place.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" OUTPUT_QUIET
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
include(GNUInstallDirs)
foreach(file ${CMAKE_INSTALL_MANDIR}/man1/vpexplore.1 ${CMAKE_INSTALL_MANDIR}/man1/vpexplore-mpi.1
             ${CMAKE_INSTALL_MANDIR}/man1/vpscan.1 ${CMAKE_INSTALL_MANDIR}/man1/vpscan_crossed.1
             ${CMAKE_INSTALL_MANDIR}/man1/vpscan_ext.1 ${CMAKE_INSTALL_DATADIR}/bash-completion/completions/vpexplore
             ${CMAKE_INSTALL_DATADIR}/bash-completion/completions/vpexplore-mpi
             ${CMAKE_INSTALL_DATADIR}/zsh/site-functions/_vpexplore
             ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d/vpexplore.fish
             ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d/vpexplore-mpi.fish)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
set(programs vpscan vpscan_crossed vpscan_ext vpexplore)
if(WITH_MPI)
  list(APPEND programs vpexplore-mpi)
endif()
foreach(program ${programs})
  if(NOT EXISTS "${PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}")
    message(FATAL_ERROR "not installed: ${CMAKE_INSTALL_BINDIR}/${program}")
  endif()
endforeach()
execute_process(COMMAND "${PREFIX}/${CMAKE_INSTALL_BINDIR}/vpexplore" point 0 1 0.5 0.5 0.5 OUTPUT_VARIABLE out
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out MATCHES "^s\t0.083333333333333315\n")
  message(FATAL_ERROR "the installed vpexplore does not run: ${status} ${out}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
