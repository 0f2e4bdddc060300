# Whether the Python module can be built: an interpreter with numpy, its development files and
# pybind11. Sets VPSCAN_PYTHON. Unless Python_EXECUTABLE is given, the interpreter is the first python3
# on PATH that imports numpy (a pyenv python3 earlier on PATH often has none, the system's has it).
function(vpscan_imports_numpy result candidate)
  execute_process(COMMAND ${candidate} -c "import numpy" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()
if(NOT DEFINED Python_EXECUTABLE)
  find_program(vpscan_python_with_numpy NAMES python3 NAMES_PER_DIR VALIDATOR vpscan_imports_numpy
               DOC "Interpreter the Python module is built for")
  if(vpscan_python_with_numpy)
    set(Python_EXECUTABLE ${vpscan_python_with_numpy} CACHE FILEPATH "Interpreter the Python module is built for")
  endif()
endif()
find_package(Python 3.8 COMPONENTS Interpreter Development.Module NumPy QUIET)
if(Python_FOUND)
  find_package(pybind11 2.6 CONFIG QUIET)
endif()
# A sanitized module would need a sanitized interpreter: the sanitized build leaves it out.
if(Python_FOUND AND pybind11_FOUND AND NOT VPSCAN_SANITIZE)
  set(vpscan_python_found ON)
else()
  set(vpscan_python_found OFF)
endif()
option(VPSCAN_PYTHON "Build the Python module vpscan (needs python3-dev, python3-numpy, pybind11-dev)"
       ${vpscan_python_found})
