/*
 * Supplies the console forms of Reporter and Application: one prints each message as a line on
 * stderr, the other processes nothing, and each is one function-local static shared by every
 * caller.
 */
#include "NTFSQuery/Interfaces.h"

#include <cstdio>

namespace quarvel {
namespace {

class StderrReporterImpl : public Reporter {
 public:
  void ShowMessage(const std::string& text, const std::string& caption) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
};

class HeadlessApplicationImpl : public Application {
 public:
  void ProcessMessages() override {}
};

}  // namespace

Reporter& StderrReporter() {
  static StderrReporterImpl reporter;
  return reporter;
}

Application& HeadlessApplication() {
  static HeadlessApplicationImpl application;
  return application;
}

}  // namespace quarvel
