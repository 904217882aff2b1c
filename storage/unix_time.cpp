#include "storage/unix_time.h"

#include <chrono>
#include <string>

namespace tessellon {

Text UnixTimeText() {
  // The system clock counts from the Unix epoch in UTC; the local zone never
  // enters, so a deadline means the same instant to the service everywhere.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  return std::to_string(seconds).substr(0, 10);
}

}  // namespace tessellon
