// What kind of failure ended an exchange before a complete answer came back, as
// WebRequest classifies libcurl's code, so that callers never guess it from the
// code's text. A plain value; usable from any thread.

#ifndef TESSELLON_HTTP_TRANSPORT_ERROR_H_
#define TESSELLON_HTTP_TRANSPORT_ERROR_H_

namespace tessellon {

enum class TransportError {
  kNone,             // the exchange ended with an answer
  kRefused,          // the host refused the connection (nothing listens there)
  kTimedOut,         // connecting, sending or receiving outlasted its timeout
  kNameNotResolved,  // the host name could not be resolved
  kCertificate,      // the TLS handshake failed or the certificate is not trusted
  kNoCaBundle,       // the system's CA bundle is missing or empty: no host can be checked
  kAborted,          // the connection broke off before the answer was complete
  kCancelled,        // the stop of the caller's job ended the exchange
  kOther,            // anything else (unsupported scheme, malformed URL, ...)
};

}  // namespace tessellon

#endif  // TESSELLON_HTTP_TRANSPORT_ERROR_H_
