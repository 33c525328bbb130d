// The two ways the core reaches its front end: a reporter for the few messages the volume
// layer shows, and the "application" that lets pending window messages run during a pass.
#pragma once

#include <string>

namespace quarvel {

class Reporter {
 public:
  virtual ~Reporter() = default;
  // A message box with a text, a caption and an OK button (GUI), or a line on stderr (CLI).
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

class Application {
 public:
  virtual ~Application() = default;
  // Processes the window messages that are pending. Called once per record or entry by the
  // passes that report progress, so it must be cheap when there is nothing to do.
  virtual void ProcessMessages() = 0;
};

// Writes "caption: text" to stderr.
Reporter& StderrReporter();
// An application without windows: ProcessMessages does nothing.
Application& HeadlessApplication();

}  // namespace quarvel
