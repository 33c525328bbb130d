// Times each pass of quarvel-cli's default scan (size order, top 1000, export text) on an
// image, in the order quarvel-cli runs them, and shows the peak memory after each pass and
// the catalogue's own bytes. Usage: pass_times IMAGE [REPEATS]
// The passes are called through the same public functions as the CLI; only the three
// orderings are split up (BuildOrders builds them in one call).
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "NTFSQuery/IndexSort.h"
#include "NTFSQuery/Interfaces.h"
#include "NTFSQuery/NTFSVolume.h"
#include "Platform/PosixPlatform.h"
#include "Presentation/GridRows.h"
#include "Presentation/Orders.h"
#include "Presentation/SizeText.h"
#include "cli/CliOutput.h"

using namespace quarvel;
using Clock = std::chrono::steady_clock;

namespace {

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct PassTimer {
  Clock::time_point start = Clock::now();
  std::vector<std::pair<std::string, double>> rows;
  std::vector<long> rss;
  void Lap(const char* name) {
    const auto now = Clock::now();
    rows.emplace_back(name, std::chrono::duration<double>(now - start).count());
    rss.push_back(PeakRssKiB());
    start = Clock::now();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IMAGE [REPEATS]\n", argv[0]);
    return 2;
  }
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 1;
  for (int round = 0; round < repeats; ++round) {
    PassTimer t;
    PosixPlatform::Options options;
    options.systemDevices = false;
    options.sources = {argv[1]};
    auto owned = std::make_unique<PosixPlatform>(options);
    if (owned->Volumes().empty()) {
      std::fprintf(stderr, "pass_times: %s: no NTFS volume\n", argv[1]);
      return 1;
    }
    const std::string root = std::string(1, owned->Volumes()[0].letter) + ":\\";
    SetCurrentPlatform(std::move(owned));
    t.Lap("open image (platform, MFT map)");

    TNTFSVolume volume(root, CurrentPlatform(), &StderrReporter());
    TFileIDs files;
    volume.EnumerateFiles(files, HeadlessApplication());
    if (!volume.Problem.empty()) {
      std::fprintf(stderr, "pass_times: %s\n", volume.Problem.c_str());
      return 1;
    }
    t.Lap("EnumerateFiles");
    files.BuildPaths();
    t.Lap("BuildPaths");
    volume.CountFragments(files, HeadlessApplication());
    t.Lap("CountFragments");

    const QLocale locale = DisplayLocale();
    const size_t count = size_t(files.Count);
    CatalogueOrders orders;
    int64_t compares[3] = {0, 0, 0};  // name, size, fragments
    {
      const NameCollation names(files, locale);
      t.Lap("name sort keys (NameCollation)");
      TIntegerArray& order = orders.NameOrder;
      SortPermutation(order, count, [&](int64_t i, int64_t j) {
        ++compares[0];
        return names.Compare(order, int32_t(i), int32_t(j));
      });
      t.Lap("name order (quicksort)");
    }
    SortPermutation(orders.SizeOrder, count, [&](int64_t i, int64_t j) {
      ++compares[1];
      return CompareBySize(files, orders.SizeOrder, int32_t(i), int32_t(j));
    });
    t.Lap("size order (quicksort)");
    SortPermutation(orders.FragmentOrder, count, [&](int64_t i, int64_t j) {
      ++compares[2];
      return CompareByFragments(files, orders.FragmentOrder, int32_t(i), int32_t(j));
    });
    t.Lap("fragment order (quicksort)");
    // What the CLI and the window run: keys, then the three orders on compact keyed copies
    // (the same permutations; the separate laps above count the comparisons).
    const CatalogueOrders built = BuildOrders(files, locale);
    t.Lap("BuildOrders (as scanning runs it)");
    if (built.SizeOrder != orders.SizeOrder || built.FragmentOrder != orders.FragmentOrder ||
        built.NameOrder != orders.NameOrder)
      std::printf("BuildOrders differs from the reference sort!\n");
    const auto rows = FillGridRows(files, orders.SizeOrder, 1000, volume.Drive, 'B', locale);
    const std::string text = cli::GridExportText(rows, 'B');
    t.Lap("FillGridRows + export text");

    // The scan's own total leaves out the reference sorts above.
    double total = 0;
    for (const auto& row : t.rows)
      if (row.first.find("(quicksort)") == std::string::npos &&
          row.first.find("(NameCollation)") == std::string::npos)
        total += row.second;
    std::printf("%s: %d catalogue entries (round %d)\n", argv[1], files.Count, round + 1);
    std::printf("%-34s %9s %7s %14s\n", "pass", "seconds", "share", "peak RSS MiB");
    for (size_t k = 0; k < t.rows.size(); ++k)
      std::printf("%-34s %9.4f %6.1f%% %14.1f\n", t.rows[k].first.c_str(), t.rows[k].second,
                  100 * t.rows[k].second / total, double(t.rss[k]) / 1024);
    std::printf("%-34s %9.4f\n", "total", total);

    std::printf("comparisons: name %lld, size %lld, fragments %lld (n log2 n = %.0f)\n",
                (long long)compares[0], (long long)compares[1], (long long)compares[2],
                double(count) * std::log2(double(count)));
    size_t names = 0, paths = 0;
    for (size_t k = 0; k < count; ++k) {
      names += files[k].Name.size() * sizeof(char16_t);  // packed in the name store
      paths += 0;                                        // built on demand, not stored
    }
    const double n = double(count);
    std::printf(
        "catalogue bytes per entry: TFileID %zu (x %zu slots), names %.0f, paths %.0f,"
        " three orders %zu; export text %zu bytes\n",
        sizeof(TFileID), files.Items.size(), double(names) / n, double(paths) / n,
        3 * sizeof(int32_t), text.size());
  }
  return 0;
}
