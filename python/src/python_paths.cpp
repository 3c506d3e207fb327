/*
 * Both functions run Python's os module on each call, so the caller must hold the GIL.
 */
#include "python_paths.h"

namespace py = pybind11;

std::string ZePyPathBytes(const py::object& path) {
  return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

py::object ZePyPathFromBytes(const std::string& bytes) {
  return py::module_::import("os").attr("fsdecode")(py::bytes(bytes));
}
