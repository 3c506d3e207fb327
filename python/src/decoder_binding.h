// The Python face of ZePyDecoder, as the extension's _Decoder class.
#pragma once

#include <pybind11/pybind11.h>

void ZePyBindDecoder(pybind11::module_& module);
