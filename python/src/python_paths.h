// Paths between Python and the library: the library takes a file's name as
// the bytes the file system knows it by.
#pragma once

#include <string>

#include <pybind11/pybind11.h>

// A str, bytes or os.PathLike through os.fsencode: a name that is not UTF-8
// comes back to the bytes it was read from.
std::string ZePyPathBytes(const pybind11::object& path);
// The library's bytes as the str os.fsdecode makes of them.
pybind11::object ZePyPathFromBytes(const std::string& bytes);
