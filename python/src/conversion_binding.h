// The conversion job and the probe, as the extension's _convert and
// _probe_json (the package wraps both).
#pragma once

#include <pybind11/pybind11.h>

void ZePyBindConversion(pybind11::module_& module);
