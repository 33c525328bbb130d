// The shell actions on a listed file for desktops without the Windows shell: the file manager
// over D-Bus (org.freedesktop.FileManager1), xdg-open, and a terminal emulator for contig.
// Programs are started with their arguments as a list, never through a shell string, so no
// file name can run a command.
#pragma once

#ifndef _WIN32

#include <optional>
#include <string>
#include <vector>

#include "MiscUtils/ShellExecuteVerb.h"
#include "NTFSQuery/Interfaces.h"
#include "Platform/Platform.h"

namespace quarvel {

// The host file behind a grid name such as "C:\dir\file.txt": the mount point of the volume
// of drive C followed by the path with '/' separators. nullopt when the name carries no drive
// prefix or the volume is not mounted; *why then says which.
std::optional<std::string> HostFileOfGridName(const std::string& gridName, Platform& platform,
                                              std::string* why = nullptr);

// The program and arguments that open a terminal running `contig -v FILE` and keep it open.
struct LaunchCommand {
  std::string program;
  std::vector<std::string> arguments;
};
LaunchCommand ContigTerminalCommand(const std::string& hostFile);

// The verb on the file: "properties" shows the file manager's property view (the folder when
// that is not available); any other verb opens the file with its default application.
// Failures are shown through owner with the caption "Error on ShellExecuteEx".
void ShellExecuteVerb(const std::string& fileName, const std::string& verb, Reporter& owner,
                      Platform& platform = CurrentPlatform());
// Shows the file selected in the file manager, or opens its folder.
void ShowInExplorer(const std::string& fileName, Reporter& owner,
                    Platform& platform = CurrentPlatform());
// Opens a terminal that runs contig on the file and stays open.
void RunContig(const std::string& fileName, Reporter& owner,
               Platform& platform = CurrentPlatform());

}  // namespace quarvel

#endif
