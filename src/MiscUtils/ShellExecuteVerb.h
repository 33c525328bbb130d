// The shell actions on a listed file, carried out by the Windows shell. The texts they pass
// and show are plain functions here, so that every front end passes and shows the same.
#pragma once

#include <string>

namespace quarvel {

// Caption of the message box of a failed shell action.
inline constexpr const char* kShellErrorCaption = "Error on ShellExecuteEx";
// Text of the message box when the command interpreter for "Contig" cannot be started.
inline constexpr const char* kContigDownloadText =
    "Please download contig.exe from https://learn.microsoft.com/sysinternals/downloads/contig";

// Parameters that make the file browser open the file's folder with the file selected.
inline std::string ExplorerSelectParameters(const std::string& fileName) {
  return "/select, \"" + fileName + "\"";
}
// Command line that makes the command interpreter run contig on the file and stay open.
inline std::string ContigParameters(const std::string& fileName) {
  return "/K contig -v \"" + fileName + "\"";
}

#ifdef _WIN32
// Carries out the shell verb (e.g. "properties") on the file; a failure is shown in a message
// box with the system's text for the error. ownerWindow is the HWND of the owning window.
void ShellExecuteVerb(const std::string& fileName, const std::string& verb, void* ownerWindow);
// Opens the file browser on the file's folder with the file selected. Failures go unreported.
void ShowInExplorer(const std::string& fileName, void* ownerWindow);
// Opens a command-interpreter window that runs contig on the file and stays open; asks the
// user to download the tool when the interpreter cannot be started.
void RunContig(const std::string& fileName, void* ownerWindow);
#endif

}  // namespace quarvel
