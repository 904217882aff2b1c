// The folders the tests find their fixtures, scripts and built programs in: the
// source tree and the build tree, fixed when the build is configured.
//
// They are compiled into one small library instead of being given to every test
// file as definitions, so that a test file's compile command names no folder of
// the clone: a clone elsewhere (CI's) then takes the test objects from the
// compiler cache. Plain functions; any thread.

#ifndef TESSELLON_TESTS_SUPPORT_TEST_FOLDERS_H_
#define TESSELLON_TESTS_SUPPORT_TEST_FOLDERS_H_

#include <string>

namespace tessellon::testing {

// The source tree's root, without a final "/".
const std::string& SourceFolder();

// The build tree's root, without a final "/".
const std::string& BuildFolder();

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_SUPPORT_TEST_FOLDERS_H_
