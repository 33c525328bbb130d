#ifdef _WIN32

// shellapi.h needs the types of windows.h.
#include <windows.h>

#include <shellapi.h>

#include "MiscUtils/ShellExecuteVerb.h"
#include "Platform/Win32Platform.h"

namespace quarvel {
namespace {

// Invoke the verb through the item's context menu, hand back the process, and let the shell
// show no dialogs of its own: failures are reported by the caller.
constexpr ULONG kShellMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
static_assert(kShellMask == 0x44C);

// Starts the verb on file with parameters (may be null); false when nothing was started.
bool Execute(const char* verb, const char* file, const char* parameters, void* ownerWindow) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = kShellMask;
  info.hwnd = static_cast<HWND>(ownerWindow);
  info.lpVerb = verb;
  info.lpFile = file;
  info.lpParameters = parameters;
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOW;
  if (!ShellExecuteExA(&info)) return false;
  // Nothing waits for the started program; release the handle the mask asked for.
  if (info.hProcess != nullptr) CloseHandle(info.hProcess);
  return true;
}

void ShowError(void* ownerWindow, const std::string& text) {
  MessageBoxA(static_cast<HWND>(ownerWindow), text.c_str(), kShellErrorCaption,
              MB_OK | MB_ICONERROR);
}

}  // namespace

void ShellExecuteVerb(const std::string& fileName, const std::string& verb, void* ownerWindow) {
  if (!Execute(verb.c_str(), fileName.c_str(), nullptr, ownerWindow)) {
    const DWORD error = GetLastError();
    ShowError(ownerWindow, SystemErrorText(error));
  }
}

void ShowInExplorer(const std::string& fileName, void* ownerWindow) {
  const std::string parameters = ExplorerSelectParameters(fileName);
  ShellExecuteA(static_cast<HWND>(ownerWindow), "OPEN", "explorer.exe", parameters.c_str(), nullptr,
                SW_SHOWNORMAL);
}

void RunContig(const std::string& fileName, void* ownerWindow) {
  const std::string parameters = ContigParameters(fileName);
  if (!Execute("open", "cmd.exe", parameters.c_str(), ownerWindow)) {
    ShowError(ownerWindow, kContigDownloadText);
  }
}

}  // namespace quarvel

#endif  // _WIN32
