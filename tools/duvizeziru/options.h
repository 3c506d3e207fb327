// Command-line options: positional arguments and --name [value] pairs.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class CliOptions {
public:
  // valued: option names that take a value; flags: names that take none.
  // Unknown options and missing values are errors (see error()).
  CliOptions(int argc, char** argv, int first, const std::set<std::string>& valued,
             const std::set<std::string>& flags);

  bool ok() const { return m_error.empty(); }
  const std::string& error() const { return m_error; }
  const std::vector<std::string>& positional() const { return m_positional; }
  bool has(const std::string& name) const { return m_values.count(name) > 0; }
  std::string get(const std::string& name, const std::string& fallback = "") const;
  // Numbers: false (with error()) when present but not a number.
  bool getInt(const std::string& name, long long& out);
  // A time in seconds, at most largest (either sign): the caller turns it into
  // whole time units, so a huge one is refused here, before any cast.
  bool getSeconds(const std::string& name, double& out, double largest);

private:
  std::vector<std::string> m_positional;
  std::map<std::string, std::string> m_values;
  std::string m_error;
};
