// An environment variable set (or unset) for one scope of a test and put back
// as it was when the scope ends. Only for a test's own thread, while no other
// thread of the process reads the environment.

#ifndef TESSELLON_TESTS_SUPPORT_SCOPED_VARIABLE_H_
#define TESSELLON_TESTS_SUPPORT_SCOPED_VARIABLE_H_

#include <stdlib.h>

#include <optional>
#include <string>

namespace tessellon::testing {

class ScopedVariable {
 public:
  // Sets `name` to `value`, or unsets it when `value` is nothing.
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = ::getenv(name)) saved_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (saved_) {
      ::setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_SUPPORT_SCOPED_VARIABLE_H_
