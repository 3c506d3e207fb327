#include "errors.h"

namespace py = pybind11;

void ZePyRegisterErrors(py::module_& module) {
  py::exception<ZePyError>& error = py::register_exception<ZePyError>(module, "Error");
  // Registered after its base, so it is tried first.
  py::register_exception<ZePyCancelled>(module, "Cancelled", error.ptr());
}
