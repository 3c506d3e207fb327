/*
 * Turns a non-empty text into a name of equal length, byte by byte.
 */
#include "support/case_name.h"

#include <ctype.h>

std::string ZeCaseName(const std::string& text) {
  if (text.empty()) return "none";
  std::string name = text;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}
