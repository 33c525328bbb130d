/*
 * Entry point of quarvel-cli, returning RunMain's exit code.
 */
#include "cli/Cli.h"

int main(int argc, char** argv) {
  return quarvel::cli::RunMain(argc, argv);
}
