#include <unistd.h>

#include <iostream>

#include "cli/cli.h"
#include "platform/run_directory.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = tessellon::RunCli(args, tessellon::RunDirectory(argv[0]), std::cout, std::cerr,
                                 ::isatty(STDERR_FILENO) == 1);
  std::cout.flush();
  return status;
}
