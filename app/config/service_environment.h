// The service connection chosen from the environment, so that the window, which
// has no options of its own, can be pointed at another service (a local
// emulator, a private certificate authority) the way tessellon-cli is with its
// options. Every variable read is here, under the name the user sets:
//
//   TESSELLON_UPLOAD_HOST  the upload host (as --upload-host)
//   TESSELLON_UC_HOST      the region query's host (as --uc-host)
//   TESSELLON_RS_HOST      the resource-management host (as --rs-host)
//   TESSELLON_RSF_HOST     the listing host (as --rsf-host)
//   TESSELLON_FUSION_HOST  the CDN refresh host (as --fusion-host)
//   TESSELLON_CA_FILE      PEM certificates trusted besides the system's (as --ca-file)
//
// and one for tests only, never for use:
//
//   TESSELLON_TEST_RETRY_PAUSE_SCALE  a factor for the pauses before a request is
//                                     tried again (ConnectionOptions::retryPauseScale),
//                                     so that tests of failing services run in
//                                     milliseconds
//
// A host is written as for the options: bare for HTTPS, "http://" in front for
// plain HTTP, with a port when needed.
//
// ReadServiceEnvironment reads the process environment: call it at start-up,
// before any thread might change the environment.

#ifndef TESSELLON_APP_CONFIG_SERVICE_ENVIRONMENT_H_
#define TESSELLON_APP_CONFIG_SERVICE_ENVIRONMENT_H_

#include <optional>
#include <string>

namespace tessellon {

inline constexpr char kUploadHostVariable[] = "TESSELLON_UPLOAD_HOST";
inline constexpr char kUcHostVariable[] = "TESSELLON_UC_HOST";
inline constexpr char kRsHostVariable[] = "TESSELLON_RS_HOST";
inline constexpr char kRsfHostVariable[] = "TESSELLON_RSF_HOST";
inline constexpr char kFusionHostVariable[] = "TESSELLON_FUSION_HOST";
inline constexpr char kCaFileVariable[] = "TESSELLON_CA_FILE";
inline constexpr char kTestRetryPauseScaleVariable[] = "TESSELLON_TEST_RETRY_PAUSE_SCALE";

// The variables' values as they were set (UTF-8 on this platform); a variable
// that is unset or empty gives the empty string, which leaves the service's
// own host (or the system's certificates alone) in force.
struct ServiceEnvironment {
  std::string uploadHost;
  std::string ucHost;
  std::string rsHost;
  std::string rsfHost;
  // The CDN refresh host of publishing with overwrite.
  std::string fusionHost;
  std::string caFile;
  // For tests only: the factor of the retry pauses; none (the client's own,
  // 1 in use) when the variable is unset or not a number of at least 0.
  std::optional<double> retryPauseScale;

  bool operator==(const ServiceEnvironment&) const = default;
};

// The variables of the process environment.
ServiceEnvironment ReadServiceEnvironment();

}  // namespace tessellon

#endif  // TESSELLON_APP_CONFIG_SERVICE_ENVIRONMENT_H_
