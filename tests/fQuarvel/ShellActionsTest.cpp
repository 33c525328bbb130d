// The pop-up's shell actions on Linux, with stub launchers on PATH that record their
// arguments and no session bus: a file name reaches them as one argument, unchanged.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "MiscUtils/ShellActions.h"
#include "fQuarvel/WindowTestSupport.h"

using namespace quarvel;
using namespace quarvel::test;

namespace {

// Drive C is mounted at mountPoint ("" when it is not mounted).
class MountedPlatform : public FakePlatform {
 public:
  std::string mountPoint;
  // Ignores the drive it is asked about, so every drive name maps to the same mountPoint.
  std::string MountPoint(const std::string&) override { return mountPoint; }
};

// The arguments a stub launcher was started with, one per NUL-terminated entry.
QStringList RecordedArguments(const QString& log) {
  // Returns an empty list while the log does not exist yet, which keeps the QTRY_ checks polling
  // until the stub has run.
  QFile f(log);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList out;
  for (const QByteArray& a : f.readAll().split('\0')) out << QString::fromUtf8(a);
  // Each argument is followed by a NUL, so the split leaves one empty entry at the end. For the
  // arguments "a" and "" the bytes a\0\0 split into a, "", "" and only the last entry is dropped.
  if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
  return out;
}

// A name with every character a shell would act on.
const QString kAwkwardDir = QStringLiteral("it's a \"dir\" & more; $(touch INJECTED)");
const QString kAwkwardFile = QStringLiteral("a b `id` $HOME; rm -rf x & \"q\".txt");

}  // namespace

class ShellActionsTest : public QObject {
  Q_OBJECT

  QTemporaryDir tmp;
  // bin holds the stub launchers and logs holds their records. mount contains a space, so the
  // mapped paths need quoting too.
  QString bin, logs, mount;

 private slots:
  void initTestCase() {
    QVERIFY(tmp.isValid());
    bin = tmp.filePath("bin");
    logs = tmp.filePath("logs");
    mount = tmp.filePath("mnt point");
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(logs) && QDir().mkpath(mount));
    for (const char* name : {"xdg-open", "x-terminal-emulator"}) {
      QFile stub(bin + "/" + name);
      QVERIFY(stub.open(QIODevice::WriteOnly));
      // Each stub writes its arguments NUL-terminated to a .tmp file and then renames it into
      // place. A log under the launcher's own name therefore appears only once complete, and the
      // polling never reads half of it.
      stub.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" + logs.toUtf8() +
                 "/$(basename \"$0\").tmp\"\nmv \"" + logs.toUtf8() +
                 "/$(basename \"$0\").tmp\" \"" + logs.toUtf8() + "/$(basename \"$0\")\"\n");
      stub.close();
      QVERIFY(stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // Prepending bin makes these stubs the first xdg-open and x-terminal-emulator found.
    qputenv("PATH", bin.toUtf8() + ":" + qgetenv("PATH"));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("TERMINAL");
  }

  // Runs before each test function, and is also called mid-test, so a log present afterwards comes
  // from the latest launch only.
  void init() {
    for (const QString& f : QDir(logs).entryList(QDir::Files)) QFile::remove(logs + "/" + f);
  }

  void awkwardNamesReachTheLaunchersUnchanged() {
    MountedPlatform platform;
    // The trailing slash must not double up: the expected folder below joins with a single one.
    platform.mountPoint = mount.toStdString() + "/";
    ScriptedDialogs dialogs;
    TForm1 w(platform, dialogs);
    // The name is taken from the grid as the cell holds it, an in-place edit included.
    const QString gridName = "C:\\" + kAwkwardDir + "\\" + kAwkwardFile;
    // Row 2 gets a name typed into the cell, then becomes current so that the actions act on it.
    w.model->setData(w.model->index(2, 0), gridName, Qt::EditRole);
    w.grd->setCurrentIndex(w.model->index(2, 0));
    const QString folder = mount + "/" + kAwkwardDir;
    const QString file = folder + "/" + kAwkwardFile;

    w.mnuParent->trigger();
    // Both the parent and the properties actions open the folder holding the file, not the file
    // itself.
    QTRY_COMPARE(RecordedArguments(logs + "/xdg-open"), QStringList{folder});
    init();
    w.mnuProperties->trigger();
    QTRY_COMPARE(RecordedArguments(logs + "/xdg-open"), QStringList{folder});

    w.Contig1->trigger();
    QTRY_VERIFY(QFile::exists(logs + "/x-terminal-emulator"));
    const QStringList terminal = RecordedArguments(logs + "/x-terminal-emulator");
    // Expected layout is -e sh -c, the script, then two arguments. sh -c takes the first argument
    // after the script as $0 and the next as $1, which must be the file path.
    QCOMPARE(terminal.size(), 6);
    QCOMPARE(terminal.mid(0, 3), (QStringList{"-e", "sh", "-c"}));
    QVERIFY(!terminal[3].contains(kAwkwardFile));  // the script never holds the name
    QCOMPARE(terminal[5], file);
    QVERIFY(dialogs.messages.empty());
    // Had a shell expanded the directory name, its $(touch INJECTED) would have created this file
    // in the working directory.
    QVERIFY(!QFile::exists(QDir::current().filePath("INJECTED")));
  }

  void contigScriptRunsTheToolOnItsArgumentAndStaysOpen() {
    // The script, run by sh with the name as $1, hands contig exactly that name.
    const LaunchCommand command = ContigTerminalCommand(file().toStdString());
    QCOMPARE(QString::fromStdString(command.program), QString("x-terminal-emulator"));
    // A contig stub in bin, found through the PATH set in initTestCase, records what the script
    // hands it.
    QFile contig(bin + "/contig");
    QVERIFY(contig.open(QIODevice::WriteOnly));
    contig.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" + logs.toUtf8() +
                 "/contig\"\n");
    contig.close();
    QVERIFY(contig.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcess sh;
    QStringList arguments;
    // Skips -e, and index 1 (sh) becomes the program. sh then gets -c, the script and the trailing
    // arguments, in the order the terminal stub received them.
    for (size_t i = 2; i < command.arguments.size(); ++i)
      arguments << QString::fromStdString(command.arguments[i]);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SHELL", "/bin/true");  // the shell that keeps the window open, ending at once
    sh.setProcessEnvironment(env);
    sh.start(QString::fromStdString(command.arguments[1]), arguments);
    QVERIFY(sh.waitForFinished(10000));
    QCOMPARE(sh.exitCode(), 0);
    QCOMPARE(RecordedArguments(logs + "/contig"), (QStringList{"-v", file()}));
    // Removed so that no later test finds this stub on PATH.
    QFile::remove(bin + "/contig");
  }

  void unmountedVolumeOrMissingLauncherIsReported() {
    MountedPlatform platform;
    ScriptedDialogs dialogs;
    TForm1 w(platform, dialogs);
    w.model->setData(w.model->index(0, 0), "C:\\some\\file.txt", Qt::EditRole);
    w.grd->setCurrentIndex(w.model->index(0, 0));

    // An empty mount point means drive C is not mounted; each of the three actions must then show
    // exactly one error.
    platform.mountPoint = "";
    for (QAction* action : {w.mnuParent, w.mnuProperties, w.Contig1}) {
      dialogs.messages.clear();
      action->trigger();
      QCOMPARE(dialogs.messages.size(), size_t(1));
      QCOMPARE(dialogs.messages[0].caption, QString("Error on ShellExecuteEx"));
      QVERIFY(dialogs.messages[0].text.contains("not mounted"));
    }

    platform.mountPoint = mount.toStdString();
    const QByteArray path = qgetenv("PATH");
    // A PATH naming a directory that does not exist leaves xdg-open unfindable.
    qputenv("PATH", tmp.filePath("nothing-here").toUtf8());
    dialogs.messages.clear();
    w.mnuParent->trigger();
    // Restored before the checks, since a failing QCOMPARE returns from the function and would
    // leave PATH broken for the remaining tests.
    qputenv("PATH", path);
    QCOMPARE(dialogs.messages.size(), size_t(1));
    QCOMPARE(dialogs.messages[0].caption, QString("Error on ShellExecuteEx"));
    QVERIFY(dialogs.messages[0].text.contains("xdg-open"));
  }

  // Rows cover a plain mapping, a mount point with and without a trailing slash, and a lower-case
  // drive letter. They also cover the three cases that yield no host path.
  void gridNamesMapThroughTheMountPoint_data() {
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<QString>("gridName");
    QTest::addColumn<QString>("hostFile");  // empty: not mappable
    QTest::newRow("mounted") << "/mnt/win"
                             << "C:\\Users\\a b.txt"
                             << "/mnt/win/Users/a b.txt";
    QTest::newRow("trailing slash") << "/mnt/win/"
                                    << "C:\\x"
                                    << "/mnt/win/x";
    QTest::newRow("at the root") << "/"
                                 << "c:\\x\\y"
                                 << "/x/y";
    QTest::newRow("not mounted") << ""
                                 << "C:\\x"
                                 << "";
    QTest::newRow("no drive prefix") << "/mnt"
                                     << "edited text"
                                     << "";
    QTest::newRow("empty row") << "/mnt"
                               << ""
                               << "";
  }
  void gridNamesMapThroughTheMountPoint() {
    QFETCH(QString, mountPoint);
    QFETCH(QString, gridName);
    QFETCH(QString, hostFile);
    MountedPlatform platform;
    platform.mountPoint = mountPoint.toStdString();
    const auto mapped = HostFileOfGridName(gridName.toStdString(), platform);
    // A name that cannot be mapped gives no value, compared here as the empty hostFile.
    QCOMPARE(mapped ? QString::fromStdString(*mapped) : QString(), hostFile);
  }

 private:
  // The same path the first test builds. mount has no trailing slash, so the joins give single
  // slashes.
  QString file() const { return mount + "/" + kAwkwardDir + "/" + kAwkwardFile; }
};

QUARVEL_WINDOW_TEST_MAIN(ShellActionsTest)
#include "ShellActionsTest.moc"
