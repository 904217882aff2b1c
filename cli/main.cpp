#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/run_directory.h"
#include "platform/utf8_path.h"

#ifdef _WIN32
// On Windows the arguments come as UTF-16 and are handed on as UTF-8, the
// program's text; the console shows UTF-8 while the program runs.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.push_back(tessellon::Utf8FromPath(std::filesystem::path(argv[i])));
  const UINT consoleOutput = ::GetConsoleOutputCP();
  ::SetConsoleOutputCP(CP_UTF8);
  int status = tessellon::RunCli(args, tessellon::RunDirectory(), std::cout, std::cerr,
                                 ::_isatty(_fileno(stderr)) != 0);
  std::cout.flush();
  if (consoleOutput != 0) ::SetConsoleOutputCP(consoleOutput);
  return status;
}
#else
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = tessellon::RunCli(args, tessellon::RunDirectory(argv[0]), std::cout, std::cerr,
                                 ::isatty(STDERR_FILENO) == 1);
  std::cout.flush();
  return status;
}
#endif
