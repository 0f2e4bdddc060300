# Installs the build folder BUILD_DIR into a fresh PREFIX, then configures and builds the small user
# project tests/package (SOURCE) against it alone (CMAKE_PREFIX_PATH=PREFIX; compiler CXX, FLAGS
# added) in WORK, runs its program
# and checks what it prints: the record's s and the listing that `VPEXPLORE scan --points 6 --slots 50`
# writes, byte for byte.
file(REMOVE_RECURSE "${PREFIX}" "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" OUTPUT_QUIET
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}" -DCMAKE_BUILD_TYPE=Release
                        "-DCMAKE_PREFIX_PATH=${PREFIX}" "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_CXX_FLAGS=${FLAGS}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the user project failed: ${out}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK}" OUTPUT_VARIABLE out ERROR_VARIABLE out
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the user project failed: ${out}")
endif()
execute_process(COMMAND "${WORK}/vpscan_user" OUTPUT_VARIABLE user RESULT_VARIABLE status)
execute_process(COMMAND "${VPEXPLORE}" scan --points 6 --slots 50 OUTPUT_VARIABLE listing)
if(NOT status EQUAL 0 OR NOT user STREQUAL "s 0.083333333333333315\n${listing}frontier 2 ok\n")
  message(FATAL_ERROR "the user program printed (status ${status}):\n${user}\nexpected the s of (0, 1, 0.5, 0.5, 0.5), then:\n${listing}")
endif()
file(REMOVE_RECURSE "${PREFIX}" "${WORK}")
