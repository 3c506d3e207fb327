// duvizeziru.profiles(): the profile catalogue every host offers.
#pragma once

#include <pybind11/pybind11.h>

void ZePyBindCatalogue(pybind11::module_& module);
