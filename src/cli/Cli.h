// quarvel-cli: the scan and the listing of the desktop program without a window.
//   quarvel-cli [--top N] [--order size|name|fragments] [--unit B|K|M|G]
//               [--format export|csv|json] [--all] [--partition N] SOURCE
//   quarvel-cli --list-drives [SOURCE...]
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace quarvel::cli {

enum class OutputFormat { Export, Csv, Json };

struct Options {
  int32_t Top = 1000;
  int32_t Order = 1;  // kOrderByName, kOrderBySize or kOrderByFragments
  char Unit = 'B';
  OutputFormat Format = OutputFormat::Export;
  bool All = false;
  int32_t Partition = 0;  // 1-based; 0 when not given
  bool ListDrives = false;
  bool Help = false;
  bool Version = false;
  std::vector<std::string> Sources;
};

struct ParsedArguments {
  Options options;
  std::string error;  // empty when the arguments are valid
};

// Parses the arguments after the program name.
ParsedArguments ParseArguments(const std::vector<std::string>& args);

// The usage text that --help prints and a bad argument follows with.
std::string UsageText();

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Runs the program on the arguments after the program name, writing the listing to out and
// messages to err. A drive SOURCE is read through the process's current platform; a path
// SOURCE installs a platform made for that image or device.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// main(): Run on the process's arguments with stdout and stderr.
int RunMain(int argc, char** argv);

}  // namespace quarvel::cli
