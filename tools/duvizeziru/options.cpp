/*
 * Splits a command line into positional arguments and a map of option values in the constructor,
 * then answers lookups from that map. Parsing ends at the first bad argument and leaves a message
 * in m_error, so ok() has to be tested before the values are used. The number getters put their
 * own message there too, and leave out untouched when the option is absent, so a default set
 * beforehand stays.
 */
#include "options.h"

#include <stdlib.h>

#include <cerrno>
#include <cmath>

CliOptions::CliOptions(int argc, char** argv, int first, const std::set<std::string>& valued,
                       const std::set<std::string>& flags) {
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" is too short to be an option and stays positional.
    if (arg.size() < 2 || arg[0] != '-' || arg == "--") {
      if (arg == "--") {
        for (++i; i < argc; ++i) m_positional.push_back(argv[i]);
        break;
      }
      m_positional.push_back(arg);
      continue;
    }
    std::string name = arg;
    std::string value;
    bool inlineValue = false;
    size_t eq = arg.find('=');
    // Splits at the first "=": "--name=a=b" gives the value "a=b". A single-dash argument is never
    // split.
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    }
    if (valued.count(name)) {
      if (!inlineValue) {
        if (i + 1 >= argc) {
          m_error = "option " + name + " needs a value";
          return;
        }
        // The next argument is taken even when it starts with "-", which lets negative numbers
        // through.
        value = argv[++i];
      }
      m_values[name] = value;
    } else if (flags.count(name) && !inlineValue) {
      m_values[name] = "1";
    } else {
      m_error = "unknown option " + arg;
      return;
    }
  }
}

std::string CliOptions::get(const std::string& name, const std::string& fallback) const {
  auto it = m_values.find(name);
  return it == m_values.end() ? fallback : it->second;
}

bool CliOptions::getInt(const std::string& name, long long& out) {
  if (!has(name)) return true;
  const std::string& s = m_values[name];
  char* end = nullptr;
  errno = 0;
  long long v = strtoll(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || errno != 0) {
    m_error = "option " + name + " wants a whole number, not '" + s + "'";
    return false;
  }
  out = v;
  return true;
}

bool CliOptions::getSeconds(const std::string& name, double& out, double largest) {
  if (!has(name)) return true;
  const std::string& s = m_values[name];
  char* end = nullptr;
  errno = 0;
  double v = strtod(s.c_str(), &end);
  // strtod accepts "inf" and "nan" without an error, hence the finite test.
  if (s.empty() || *end != '\0' || errno != 0 || !std::isfinite(v)) {
    m_error = "option " + name + " wants a number, not '" + s + "'";
    return false;
  }
  if (std::fabs(v) > largest) {
    m_error = "option " + name + " wants a number of seconds up to " +
              std::to_string(static_cast<long long>(largest)) + ", not '" + s + "'";
    return false;
  }
  out = v;
  return true;
}
