# Configures the source tree SOURCE_DIR into a fresh BUILD_DIR three times: first as if the optional
# parts' packages were missing (each one hidden from find_package), then with them present, then with
# parts switched off explicitly. Each part must follow what is installed now, never what the first
# configure found, and the summary line must say what is missing. Configure only: nothing is built.
file(REMOVE_RECURSE "${BUILD_DIR}")

# configure(OUTPUT ARGS...): the summary line of a configure with ARGS.
function(configure output)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}" ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configure ${ARGN} failed: ${status}\n${err}")
  endif()
  string(REGEX MATCH "-- Optional parts: [^\n]*" line "${out}")
  if(NOT line)
    message(FATAL_ERROR "configure ${ARGN} printed no summary line:\n${out}")
  endif()
  set(${output} "${line}" PARENT_SCOPE)
endfunction()

# expect(LINE PART WHAT): the summary LINE says WHAT of PART.
function(expect line part what)
  string(FIND "${line}" "${part}: ${what}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected '${part}: ${what}' in:\n${line}")
  endif()
endfunction()

set(hidden pybind11 GTest benchmark MPI)
set(hide)
set(show)
foreach(package IN LISTS hidden)
  list(APPEND hide -DCMAKE_DISABLE_FIND_PACKAGE_${package}=ON)
  list(APPEND show -DCMAKE_DISABLE_FIND_PACKAGE_${package}=OFF)
endforeach()

configure(line ${hide})
expect("${line}" "Python module" "no (install pybind11-dev)")
expect("${line}" "tests" "no (install libgtest-dev)")
expect("${line}" "benchmarks" "no (install libbenchmark-dev)")
expect("${line}" "MPI twin vpexplore-mpi" "no (install libopenmpi-dev)")

configure(line ${show})
foreach(part "Python module" "tests" "benchmarks" "MPI twin vpexplore-mpi")
  expect("${line}" "${part}" "yes")
endforeach()
if(NOT EXISTS "${BUILD_DIR}/python/cmake_install.cmake")
  message(FATAL_ERROR "the Python module's folder was not configured")
endif()

# Switched off explicitly, a part stays off when its packages are there, configure after configure.
configure(line -DVPSCAN_PYTHON=OFF -DVPSCAN_MPI=no)
configure(line)
expect("${line}" "Python module" "no (VPSCAN_PYTHON=OFF)")
expect("${line}" "MPI twin vpexplore-mpi" "no (VPSCAN_MPI=OFF)")
expect("${line}" "tests" "yes")

# Asked for explicitly without its package, a part stops the configure with the package to install.
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -DVPSCAN_BENCH=ON
                        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
                OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE status)
string(REGEX REPLACE "[ \n]+" " " err "${err}")  # CMake wraps its messages
if(status EQUAL 0 OR NOT err MATCHES "VPSCAN_BENCH is ON but its packages were not found: install libbenchmark-dev")
  message(FATAL_ERROR "VPSCAN_BENCH=ON without Google Benchmark: ${status}\n${err}")
endif()
file(REMOVE_RECURSE "${BUILD_DIR}")
