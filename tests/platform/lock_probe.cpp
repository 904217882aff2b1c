// A separate process for the single-instance tests: takes the lock named on the
// command line in the given folder, prints "first" or "second", and then, when
// asked to, holds it until standard input closes.

#include <iostream>
#include <string>

#include "platform/single_instance.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  tessellon::SingleInstanceLock lock(argv[1], argv[2]);
  std::cout << (lock.IsFirstInstance() ? "first" : "second") << std::endl;
  if (argc > 3 && std::string(argv[3]) == "hold") {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
  }
  return 0;
}
