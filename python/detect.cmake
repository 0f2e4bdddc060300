# Whether the Python module can be built: Debian's interpreter (its numpy and pybind11; a pyenv
# python3 earlier on PATH has neither) with its development files and pybind11. Sets VPSCAN_PYTHON.
if(NOT DEFINED Python_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Interpreter the Python module is built for")
endif()
find_package(Python 3.8 COMPONENTS Interpreter Development.Module NumPy QUIET)
find_package(pybind11 2.6 CONFIG QUIET)
# A sanitized module would need a sanitized interpreter: the sanitized build leaves it out.
if(Python_FOUND AND pybind11_FOUND AND NOT VPSCAN_SANITIZE)
  set(vpscan_python_found ON)
else()
  set(vpscan_python_found OFF)
endif()
option(VPSCAN_PYTHON "Build the Python module vpscan (needs python3-dev, python3-numpy, pybind11-dev)"
       ${vpscan_python_found})
