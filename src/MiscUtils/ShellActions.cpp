/*
 * Maps a grid name such as C:\dir\file to a path under its volume's mount point and acts on it:
 * opening it with xdg-open, showing it or its properties in the file manager over the session
 * D-Bus, or running contig in a terminal. Each public action first goes through HostFile, which
 * reports a name it cannot map through the Reporter and stops. Programs start detached through
 * Launch, with their arguments as a list. File manager calls are asynchronous and fall back to
 * opening the containing folder when the session bus is not connected or the call returns an
 * error. The file is compiled only when _WIN32 is not defined.
 */
#ifndef _WIN32

#include "MiscUtils/ShellActions.h"

#include <cctype>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace quarvel {
namespace {

// The file manager's bus name, also passed as the interface name of the call in AskFileManager.
constexpr char kFileManagerService[] = "org.freedesktop.FileManager1";
constexpr char kFileManagerPath[] = "/org/freedesktop/FileManager1";

QString Q(const std::string& text) {
  return QString::fromLocal8Bit(text);
}

void ShowError(Reporter& owner, const std::string& text) {
  owner.ShowMessage(text, kShellErrorCaption);
}

// Starts program with arguments, detached; reports a program that cannot be started.
bool Launch(const QString& program, const QStringList& arguments, Reporter& owner) {
  // Looked up on PATH first, so a missing program gets a plain "not installed" message rather than
  // the process error text.
  if (QStandardPaths::findExecutable(program).isEmpty()) {
    ShowError(owner, "Cannot start " + program.toStdString() + ": the program is not installed.");
    return false;
  }
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  // The detached program reads from the null device rather than inheriting the caller's standard
  // input.
  process.setStandardInputFile(QProcess::nullDevice());
  if (!process.startDetached()) {
    ShowError(owner,
              "Cannot start " + program.toStdString() + ": " + process.errorString().toStdString());
    return false;
  }
  return true;
}

void OpenFolderOf(const QString& file, Reporter& owner) {
  // Falls back to opening the containing directory, e.g. /mnt/c/dir for /mnt/c/dir/file.txt.
  Launch(QStringLiteral("xdg-open"), {QFileInfo(file).absolutePath()}, owner);
}

// Asks the file manager for method (ShowItems, ShowItemProperties) on file; when the session
// bus or the file manager does not answer, fallback runs instead.
template <typename Fallback>
void AskFileManager(const QString& method, const QString& file, Fallback fallback) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    fallback();
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kFileManagerService, kFileManagerPath,
                                                     kFileManagerService, method);
  // Arguments: a one-element list holding the file's fully encoded file URL, then an empty string.
  call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
  // The call is asynchronous: the watcher is parented to the application so it outlives this
  // function and deletes itself once the reply arrives, and fallback is copied into the handler
  // for the same reason.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [fallback](QDBusPendingCallWatcher* w) {
                     if (w->isError()) fallback();
                     w->deleteLater();
                   });
}

// The grid name as a host file, or a message through owner.
std::optional<QString> HostFile(const std::string& fileName, Reporter& owner, Platform& platform) {
  std::string why;
  const std::optional<std::string> file = HostFileOfGridName(fileName, platform, &why);
  if (!file) {
    ShowError(owner, why);
    return std::nullopt;
  }
  return Q(*file);
}

}  // namespace

std::optional<std::string> HostFileOfGridName(const std::string& gridName, Platform& platform,
                                              std::string* why) {
  const auto fail = [why](std::string text) -> std::optional<std::string> {
    if (why) *why = std::move(text);
    return std::nullopt;
  };
  // A drive prefix is a letter followed by a colon; "C:" alone passes and maps to the mount point
  // itself.
  const bool hasDrive = gridName.size() >= 2 && gridName[1] == ':' &&
                        std::isalpha(static_cast<unsigned char>(gridName[0]));
  if (!hasDrive) return fail("\"" + gridName + "\" is not a file of a scanned drive.");
  // The letter is upper-cased, so c:\x and C:\x both look up the root C:\.
  const std::string root =
      std::string(1, char(std::toupper(static_cast<unsigned char>(gridName[0])))) + ":\\";
  std::string mountPoint = platform.MountPoint(root);
  if (mountPoint.empty())
    return fail("The volume of drive " + root +
                " is not mounted, so its files cannot be shown. Mount it and try again.");
  while (mountPoint.size() > 1 && mountPoint.back() == '/') mountPoint.pop_back();
  std::string path = gridName.substr(2);
  for (char& c : path)
    if (c == '\\') c = '/';
  // Avoids a doubled slash for a volume mounted at /: C:\dir\f gives /dir/f there, and
  // /mnt/c/dir/f under /mnt/c/ once its trailing slash is stripped.
  if (mountPoint == "/" && path.starts_with('/')) mountPoint.clear();
  return mountPoint + path;
}

LaunchCommand ContigTerminalCommand(const std::string& hostFile) {
  // The user's own choice first, then the system's default terminal, then xterm.
  std::string terminal = "xterm";
  // TERMINAL counts only when it resolves on PATH; a value that is unset or not found falls
  // through to the next choice.
  const QString chosen = qEnvironmentVariable("TERMINAL");
  if (!chosen.isEmpty() && !QStandardPaths::findExecutable(chosen).isEmpty()) {
    terminal = chosen.toStdString();
  } else if (!QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator")).isEmpty()) {
    terminal = "x-terminal-emulator";
  }
  // The file is the script's $1, a separate argument: its text never becomes shell code.
  return {terminal, {"-e", "sh", "-c", "contig -v \"$1\"; exec \"${SHELL:-sh}\"", "sh", hostFile}};
}

void ShellExecuteVerb(const std::string& fileName, const std::string& verb, Reporter& owner,
                      Platform& platform) {
  const std::optional<QString> file = HostFile(fileName, owner, platform);
  if (!file) return;
  // Only the exact verb "properties" goes to the file manager; every other verb, the empty one
  // included, opens the file with xdg-open.
  if (verb == "properties") {
    const QString f = *file;
    AskFileManager(QStringLiteral("ShowItemProperties"), f,
                   [f, &owner] { OpenFolderOf(f, owner); });
  } else {
    Launch(QStringLiteral("xdg-open"), {*file}, owner);
  }
}

void ShowInExplorer(const std::string& fileName, Reporter& owner, Platform& platform) {
  const std::optional<QString> file = HostFile(fileName, owner, platform);
  if (!file) return;
  const QString f = *file;
  AskFileManager(QStringLiteral("ShowItems"), f, [f, &owner] { OpenFolderOf(f, owner); });
}

void RunContig(const std::string& fileName, Reporter& owner, Platform& platform) {
  const std::optional<QString> file = HostFile(fileName, owner, platform);
  if (!file) return;
  // The host path goes in as one argument string, and the next lines convert each argument back
  // with the local 8-bit encoding.
  const LaunchCommand command = ContigTerminalCommand(file->toStdString());
  QStringList arguments;
  for (const std::string& a : command.arguments) arguments << Q(a);
  Launch(Q(command.program), arguments, owner);
}

}  // namespace quarvel

#endif
