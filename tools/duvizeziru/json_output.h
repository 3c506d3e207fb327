// JSON printed for programs. File names need not be UTF-8 but JSON text
// must be: a byte that is not valid UTF-8 is shown as U+FFFD, so one odd
// name never costs a reader the whole document.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// indent < 0: one line. Json: nlohmann::json or nlohmann::ordered_json.
template <class Json>
std::string JsonText(const Json& value, int indent = -1) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}
