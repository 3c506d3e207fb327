// JSON printed for programs. File names need not be UTF-8 but JSON text
// must be: a byte that is not valid UTF-8 is shown as U+FFFD, so one odd
// name never costs a reader the whole document.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// indent < 0: one line.
inline std::string JsonText(const nlohmann::json& value, int indent = -1) {
  return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}
