// Setting and clearing an environment variable from a test, on POSIX systems
// and on Windows alike (an empty value counts as unset for the library).
#pragma once

#include <cstdlib>
#include <string>

namespace tq::testing {

inline void set_environment(const std::string& name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value.c_str());
#else
  setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void clear_environment(const std::string& name) {
#ifdef _WIN32
  _putenv_s(name.c_str(), "");
#else
  unsetenv(name.c_str());
#endif
}

}  // namespace tq::testing
