// The package's exceptions: duvizeziru.Error for anything the library
// refuses or fails, and duvizeziru.Cancelled (a kind of Error) for a job
// the host stopped.
#pragma once

#include <stdexcept>
#include <string>

#include <pybind11/pybind11.h>

// Thrown by the bindings, raised in Python as duvizeziru.Error with the text.
class ZePyError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Raised in Python as duvizeziru.Cancelled.
class ZePyCancelled : public ZePyError {
public:
  using ZePyError::ZePyError;
};

// Adds Error and Cancelled to the module and maps the C++ types onto them.
void ZePyRegisterErrors(pybind11::module_& module);
