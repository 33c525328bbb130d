/*
 * Parses the command line and runs one of four modes: help, version, a drive list, or a scan of
 * one source. Run validates the arguments first. It then turns SOURCE into a drive root; on POSIX
 * systems an image or device is exposed as a drive letter by installing a new current platform.
 * ScanAndList then drives the volume through enumeration, path building and fragment counting
 * before sorting and writing. ProgressLine is passed to the volume passes as their Application, so
 * their ProcessMessages calls are what update the progress text on stderr.
 */
#include "cli/Cli.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <ostream>

#include "NTFSQuery/NTFSVolume.h"
#include "Presentation/GridRows.h"
#include "Presentation/Orders.h"
#include "Presentation/SizeText.h"
#include "VolumeUtils/VolumeUtils.h"
#include "cli/CliOutput.h"
#ifndef _WIN32
#include "Platform/PosixPlatform.h"
#endif

#ifndef QUARVEL_VERSION
#define QUARVEL_VERSION "0.0.0"
#endif

namespace quarvel::cli {

std::string UsageText() {
  return "usage: quarvel-cli [--top N] [--order size|name|fragments] [--unit B|K|M|G]\n"
         "                   [--format export|csv|json] [--all] [--partition N] SOURCE\n"
         "       quarvel-cli --list-drives [SOURCE...]\n"
         "       quarvel-cli --help | --version\n"
         "\n"
         "Lists the largest files of an NTFS volume, read from its Master File Table.\n"
         "\n"
         "SOURCE is a drive (C: or C:\\) or an NTFS image file or block device; a whole-disk\n"
         "image or device with several NTFS partitions needs --partition.\n"
         "\n"
         "  --top N           number of rows of the listing (default 1000)\n"
         "  --order ORDER     size (default, largest first), name (by path), or fragments\n"
         "                    (most fragments first)\n"
         "  --unit U          unit of the sizes: B (default), K, M or G\n"
         "  --format F        export (default): the text the window's export writes;\n"
         "                    csv: path,size,fragments,compressed,record;\n"
         "                    json: an array of {path, size, fragments, compressed, record}\n"
         "  --all             with csv or json: every catalogue entry in record order, with\n"
         "                    record, base, parent, category, attributes, dataSize,\n"
         "                    groupSize, fragmentCount, totalFragments, path\n"
         "  --partition N     the partition to scan (1-based, as --list-drives numbers them)\n"
         "  --list-drives     one line per drive: letter, label, file system, kind, source\n"
         "                    (tab-separated)\n"
         "  --help            this text\n"
         "  --version         the program's version\n"
         "\n"
         "Exit status: 0 success, 1 the source cannot be scanned, 2 bad arguments.\n";
}

namespace {

// Only plain decimal digits are accepted, with no sign or spaces. At most ten digits keeps v below
// 10^10, so the int64 sum cannot overflow before the range check. For example, "2147483647" parses
// but fails the --top maximum of 2147483646.
bool ParseCount(const std::string& text, int32_t minimum, int32_t maximum, int32_t& value) {
  if (text.empty() || text.size() > 10) return false;
  int64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < minimum || v > maximum) return false;
  value = int32_t(v);
  return true;
}

bool IsDriveText(const std::string& s) {
  // Accepts a letter, a colon and at most one slash or backslash, as in "C:", "c:\" or "d:/";
  // anything else is treated as an image or device path.
  const bool letter = !s.empty() && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
  return letter && (s.size() == 2 || (s.size() == 3 && (s[2] == '\\' || s[2] == '/'))) &&
         s[1] == ':';
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& args) {
  ParsedArguments result;
  Options& o = result.options;
  bool formatGiven = false;
  // Records the message and returns a copy of the partly filled result; callers look only at error
  // once it is set.
  auto fail = [&](const std::string& message) {
    result.error = message;
    return result;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool hasValue = false;
    // Only long options may carry an attached value, as in --top=50. The name is cut at the first
    // '=' so the checks below see just --top.
    if (arg.rfind("--", 0) == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasValue = true;
      }
    }
    // Without an attached value, the next argument is consumed even if it begins with '-'. So
    // "--order --all" fails as an unknown order rather than setting --all.
    auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    const bool takesValue = arg == "--top" || arg == "--order" || arg == "--unit" ||
                            arg == "--format" || arg == "--partition";
    if (takesValue) {
      if (!takeValue()) return fail("option " + arg + " needs a value");
    } else if (hasValue) {
      return fail("option " + arg + " takes no value");
    }

    if (arg == "--help" || arg == "-h") {
      o.Help = true;
    } else if (arg == "--version") {
      o.Version = true;
    } else if (arg == "--list-drives") {
      o.ListDrives = true;
    } else if (arg == "--all") {
      o.All = true;
    } else if (arg == "--top") {
      if (!ParseCount(value, 1, 2147483646, o.Top))
        return fail("--top needs a whole number from 1 to 2147483646, not '" + value + "'");
    } else if (arg == "--partition") {
      if (!ParseCount(value, 1, 1 << 20, o.Partition))
        return fail("--partition needs a partition number (1, 2, ...), not '" + value + "'");
    } else if (arg == "--order") {
      if (value == "size")
        o.Order = kOrderBySize;
      else if (value == "name")
        o.Order = kOrderByName;
      else if (value == "fragments")
        o.Order = kOrderByFragments;
      else
        return fail("--order is size, name or fragments, not '" + value + "'");
    } else if (arg == "--unit") {
      if (value.size() == 1 &&
          (value[0] == 'B' || value[0] == 'K' || value[0] == 'M' || value[0] == 'G' ||
           value[0] == 'b' || value[0] == 'k' || value[0] == 'm' || value[0] == 'g'))
        o.Unit = char(value[0] & ~0x20);
      else
        return fail("--unit is B, K, M or G, not '" + value + "'");
    } else if (arg == "--format") {
      formatGiven = true;
      if (value == "export")
        o.Format = OutputFormat::Export;
      else if (value == "csv")
        o.Format = OutputFormat::Csv;
      else if (value == "json")
        o.Format = OutputFormat::Json;
      else
        return fail("--format is export, csv or json, not '" + value + "'");
    } else if (arg == "--") {
      // Every argument after "--" is a source, so a path that begins with '-' can still be given.
      for (++i; i < args.size(); ++i) o.Sources.push_back(args[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return fail("unknown option " + arg);
    } else {
      o.Sources.push_back(arg);
    }
  }
  // Help and version skip the checks below, so "--help" with no SOURCE is valid.
  if (o.Help || o.Version) return result;
  if (o.ListDrives) {
    // --top, --order and --unit are accepted alongside --list-drives; the drive listing does not
    // use them.
    if (o.All || formatGiven || o.Partition) return fail("--list-drives takes no other option");
    return result;
  }
  if (o.Sources.empty()) return fail("no SOURCE given");
  if (o.Sources.size() > 1) return fail("only one SOURCE can be scanned at a time");
  if (o.All && o.Format == OutputFormat::Export)
    return fail("--all needs --format csv or --format json");
  // The error message gives the rule: a partition number applies to an image file or device, not
  // to a drive letter.
  if (o.Partition && IsDriveText(o.Sources[0]))
    return fail("--partition applies to an image file or device, not to a drive");
  return result;
}

namespace {

// Reports the passes' progress on stderr, at most a few times a second, when stderr is a
// terminal.
class ProgressLine : public Application {
 public:
  explicit ProgressLine(bool enabled) : enabled_(enabled) {}
  // Switches the line to a new pass. With a volume, later ProcessMessages calls print its Progress
  // field, and resetting last_ makes the first of them print at once. With null, the phase name is
  // printed once, without a percentage.
  void Watch(const TNTFSVolume* volume, const char* phase) {
    volume_ = volume;
    phase_ = phase;
    last_ = {};
    if (enabled_ && !volume_) Print(-1);
  }
  // The volume passes call this through the Application interface. Calls that come less than 200
  // ms after the last print are dropped.
  void ProcessMessages() override {
    if (!enabled_ || !volume_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    Print(int(volume_->Progress));
  }
  void Clear() {
    // A carriage return followed by erase-to-end-of-line leaves an empty line, so the listing or
    // an error message does not follow the progress text on the same line.
    if (enabled_) std::fputs("\r\033[K", stderr);
  }

 private:
  void Print(int percent) {
    if (percent >= 0)
      std::fprintf(stderr, "\r\033[K%s %d%%", phase_, percent);
    else
      std::fprintf(stderr, "\r\033[K%s", phase_);
    std::fflush(stderr);
  }

  bool enabled_;
  const TNTFSVolume* volume_ = nullptr;
  const char* phase_ = "";
  std::chrono::steady_clock::time_point last_{};
};

const char* KindName(uint32_t kind) {
  switch (kind) {
    case kDriveRemovable:
      return "removable";
    case kDriveFixed:
      return "fixed";
    case kDriveRemote:
      return "remote";
    case kDriveCdrom:
      return "cdrom";
    case kDriveRamdisk:
      return "ramdisk";
    case kDriveSubstituted:
      return "substituted";
    case kDriveNoRootDir:
      return "no-root";
    default:
      return "unknown";
  }
}

int ListDrives(Platform& platform, std::ostream& out) {
  const uint32_t mask = platform.LogicalDrives();
  // Bit i of the mask stands for drive letter 'A' + i, so bit 2 is C:.
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    const std::string root = std::string(1, char('A' + i)) + ":\\";
    char label[512] = {};
    char fileSystem[512] = {};
    // A drive whose volume information cannot be read is still listed, with empty label and file
    // system columns.
    if (!platform.VolumeInformation(root, label, fileSystem)) label[0] = fileSystem[0] = 0;
    out << root.substr(0, 2) << '\t' << label << '\t' << fileSystem << '\t'
        << KindName(GetDriveKind(root, platform)) << '\t' << platform.DriveSource(root) << '\n';
  }
  return kExitOk;
}

// Scans the drive `root` of the current platform and writes the listing.
int ScanAndList(const Options& o, const std::string& root, std::ostream& out, std::ostream& err) {
  Platform& platform = CurrentPlatform();
  // Upper-cases the letter so that letter - 'A' indexes the LogicalDrives mask; 'c' gives 'C' and
  // bit 2.
  const char letter = char(root[0] & ~0x20);
  const std::string drive = std::string(1, letter) + ":";
  if (!(platform.LogicalDrives() & (1u << (letter - 'A')))) {
    err << "quarvel-cli: drive " << drive << " does not exist\n";
    return kExitFailure;
  }

  // Progress appears only when file descriptor 2 is a terminal, so redirected stderr gets no
  // control sequences.
  ProgressLine progress(::isatty(2) == 1);
  TNTFSVolume volume(drive + "\\", platform, &StderrReporter());
  volume.Progress = 0;
  TFileIDs files;
  progress.Watch(&volume, "enumerating files");
  volume.EnumerateFiles(files, progress);
  // A failed enumeration is reported under the platform's source name for the drive, or under the
  // drive name when the platform gives none.
  if (!volume.Problem.empty()) {
    progress.Clear();
    std::string source = platform.DriveSource(drive + "\\");
    if (source.empty()) source = drive;
    err << "quarvel-cli: " << source << ": " << volume.Problem << "\n";
    return kExitFailure;
  }
  // Paths are built only after enumeration has succeeded and before sorting; the name order
  // compares these paths.
  progress.Watch(nullptr, "parsing directories");
  files.BuildPaths();
  progress.Watch(&volume, "counting fragments");
  volume.CountFragments(files, progress);
  progress.Watch(nullptr, "sorting");
  const QLocale locale = DisplayLocale();

  auto write = [&out](const std::string& text) {
    out.write(text.data(), std::streamsize(text.size()));
  };
  // --all writes the whole catalogue in record order, so no order is built.
  if (o.All) {
    progress.Clear();
    if (o.Format == OutputFormat::Csv)
      WriteCatalogueCsv(files, volume.Drive, write);
    else
      WriteCatalogueJson(files, volume.Drive, write);
  } else {
    // All three orders are built, but only the one chosen by --order is read.
    const CatalogueOrders orders = BuildOrders(files, locale);
    progress.Clear();
    // Any Order other than name or size selects the fragment order.
    const TIntegerArray& order = o.Order == kOrderByName   ? orders.NameOrder
                                 : o.Order == kOrderBySize ? orders.SizeOrder
                                                           : orders.FragmentOrder;
    const std::vector<GridRow> rows =
        FillGridRows(files, order, o.Top, volume.Drive, o.Unit, locale);
    switch (o.Format) {
      case OutputFormat::Export:
        write(GridExportText(rows, o.Unit));
        break;
      case OutputFormat::Csv:
        write(ListedFilesCsv(files, rows));
        break;
      case OutputFormat::Json:
        write(ListedFilesJson(files, rows));
        break;
    }
  }
  // Flushing before the state test means a failed write turns into a failure exit status here.
  out.flush();
  if (!out) {
    err << "quarvel-cli: cannot write the listing\n";
    return kExitFailure;
  }
  return kExitOk;
}

#ifndef _WIN32
// Installs a platform that holds just the image or device `path` and returns the root of the
// drive to scan, or "" after reporting why there is none.
std::string InstallSourcePlatform(const std::string& path, int32_t partition, std::ostream& err) {
  PosixPlatform::Options options;
  // Leaving out the system's own devices makes the platform hold only the given image or device.
  options.systemDevices = false;
  options.sources = {path};
  auto platform = std::make_unique<PosixPlatform>(options);
  const auto volumes = platform->Volumes();
  const auto problems = platform->Problems();
  if (volumes.empty()) {
    err << "quarvel-cli: " << (problems.empty() ? path + ": not an NTFS volume" : problems[0])
        << "\n";
    return "";
  }
  const PosixPlatform::Volume* chosen = nullptr;
  std::string numbers;
  for (const auto& v : volumes) {
    numbers += (numbers.empty() ? "" : ", ") + std::to_string(v.partition);
    // With --partition, the volume with that number is chosen; without it, a volume is chosen only
    // when it is the only one. numbers collects the numbers for the messages, such as "1, 3".
    if (partition ? v.partition == partition : volumes.size() == 1) chosen = &v;
  }
  if (!chosen) {
    // A single volume numbered 0 is the case the message reports as having no partition table.
    if (partition && volumes.size() == 1 && volumes[0].partition == 0)
      err << "quarvel-cli: " << path << ": has no partition table; leave out --partition\n";
    else if (partition)
      err << "quarvel-cli: " << path << ": no NTFS partition " << partition
          << " (NTFS partitions: " << numbers << ")\n";
    else
      err << "quarvel-cli: " << path << ": has several NTFS partitions (" << numbers
          << "); choose one with --partition N\n";
    return "";
  }
  // The root is built before the platform is handed over. On the failure paths above the platform
  // is never installed, so the current platform stays unchanged.
  const std::string root = std::string(1, chosen->letter) + ":\\";
  SetCurrentPlatform(std::move(platform));
  return root;
}
#endif

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const ParsedArguments parsed = ParseArguments(args);
  // An argument error prints the message, a blank line and the full usage on err, and returns the
  // usage exit status.
  if (!parsed.error.empty()) {
    err << "quarvel-cli: " << parsed.error << "\n\n" << UsageText();
    return kExitUsage;
  }
  const Options& o = parsed.options;
  if (o.Help) {
    out << UsageText();
    return kExitOk;
  }
  if (o.Version) {
    out << "quarvel-cli " << QUARVEL_VERSION << "\n";
    return kExitOk;
  }

  if (o.ListDrives) {
#ifndef _WIN32
    // With sources given, drives are listed from a temporary platform that holds only those
    // sources. Any source problem makes the exit status a failure.
    if (!o.Sources.empty()) {
      PosixPlatform::Options options;
      options.systemDevices = false;
      options.sources = o.Sources;
      PosixPlatform platform(options);
      ListDrives(platform, out);
      for (const auto& problem : platform.Problems()) err << "quarvel-cli: " << problem << "\n";
      return platform.Problems().empty() ? kExitOk : kExitFailure;
    }
    // Without sources, the current platform is listed. Its problems are printed when it is a
    // PosixPlatform, but the exit status stays success.
    Platform& platform = CurrentPlatform();
    ListDrives(platform, out);
    if (auto* posix = dynamic_cast<PosixPlatform*>(&platform))
      for (const auto& problem : posix->Problems()) err << "quarvel-cli: " << problem << "\n";
    return kExitOk;
#else
    if (!o.Sources.empty()) {
      err << "quarvel-cli: --list-drives takes no SOURCE on this system\n";
      return kExitUsage;
    }
    return ListDrives(CurrentPlatform(), out);
#endif
  }

  const std::string& source = o.Sources[0];
  std::string root;
  if (IsDriveText(source)) {
    root = std::string(1, source[0]) + ":\\";
  } else {
#ifndef _WIN32
    // On success, the image or device now backs the current platform under the returned drive
    // letter.
    root = InstallSourcePlatform(source, o.Partition, err);
    if (root.empty()) return kExitFailure;
#else
    err << "quarvel-cli: " << source << ": not a drive (use C: or C:\\)\n";
    return kExitUsage;
#endif
  }
  return ScanAndList(o, root, out, err);
}

int RunMain(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return Run(args, std::cout, std::cerr);
}

}  // namespace quarvel::cli
