// Times the directory catalogue against the least any catalogue must do: open each MEM
// file, read its first 108 bytes and close it. Both run in the same process on the same
// warm directory, alternately, so that the ratio of their medians is fair. The catalogue's
// selection sort is quadratic; its share is timed inside the build and, on synthetic
// catalogues of growing size, set against the reading it would accompany.
//
//   catalogue_bench [--files 10000[,30000...]] [--repetitions 5] [--dir PATH] [--keep]
//                   [--sort-sizes 1000,2000,5000,10000,20000,30000,50000]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "base/platform/platform.h"
#include "catalogue/catalogue_build.h"
#include "catalogue/mem_listing.h"
#include "catalogue/selection_sort.h"
#include "memfile/date_time.h"
#include "memfile/header_block.h"
#include "memfile/mem_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock milliseconds on the steady clock, so a clock adjustment during a run cannot skew a
// timing.
double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the vector by value, so sorting leaves the caller's samples in order; e.g. {4, 1, 3, 2}
// sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5. Callers always pass at least one value, since
// repetitions is at least 1.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Splits on commas, e.g. "1000,2000": the first pass takes 0..4 as 1000; the second finds no
// comma, so comma clamps to 9 and it takes 2000; at becomes 10 and the loop ends. An empty piece,
// as in "5," or "", makes std::stol throw, which ParseOptions reports as a bad value.
std::vector<long> ParseList(const std::string& text) {
  std::vector<long> values;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    values.push_back(std::stol(text.substr(at, comma - at)));
    at = comma + 1;
  }
  return values;
}

// Defaults when no flag is given; an empty dir means a temporary root that main creates and later
// removes.
struct Options {
  std::vector<long> files = {10000};
  int repetitions = 5;
  std::filesystem::path dir;
  bool keep = false;
  std::vector<long> sort_sizes = {1000, 2000, 5000, 10000, 20000, 30000, 50000};
};

// Exits with status 2, the same code a usage error gets in the other benches.
[[noreturn]] void Usage(const char* message) {
  std::cerr << "catalogue_bench: " << message << "\n"
            << "usage: catalogue_bench [--files N[,N...]] [--repetitions R] [--dir PATH] [--keep]"
               " [--sort-sizes N[,N...]]\n";
  std::exit(2);
}

// The value lambda consumes the next argument by advancing i, so "--files 10,20" uses two argv
// slots. Any std::stoi or std::stol failure inside the try becomes a usage error.
Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(("missing value after " + arg).c_str());
      return argv[++i];
    };
    try {
      if (arg == "--files") {
        options.files = ParseList(value());
      } else if (arg == "--repetitions") {
        options.repetitions = std::stoi(value());
      } else if (arg == "--dir") {
        options.dir = value();
      } else if (arg == "--keep") {
        options.keep = true;
      } else if (arg == "--sort-sizes") {
        options.sort_sizes = ParseList(value());
      } else {
        Usage(("unknown argument " + arg).c_str());
      }
    } catch (const std::exception&) {
      Usage(("bad value for " + arg).c_str());
    }
  }
  // Guarantees every Median call gets a non-empty vector.
  if (options.repetitions < 1) Usage("--repetitions must be at least 1");
  return options;
}

// Keeps only the last two digits, so the year 2012 becomes "12". The four-byte buffer holds those
// digits and the terminator.
std::string TwoDigits(int value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

// count recordings of one acquisition every few seconds over some days, with repeated
// start times and a few files that are no recording, as a recorder's medium holds them.
void Generate(const std::filesystem::path& dir, long count) {
  std::filesystem::create_directories(dir);
  // The fixed seed makes every run write the same names and start times, so a directory kept with
  // --keep stays comparable. Start times fall within count * 10 seconds of the first: 10,000 files
  // span 100,000 s, about 28 hours, with collisions.
  std::mt19937 random(20121006);
  const memmerge::TimeStamp first = memmerge::FromCivil(2012, 10, 6, 8, 0, 0);
  for (long k = 0; k < count; ++k) {
    memmerge::RecordingSpec spec;
    const auto c = memmerge::ToCivil(first + static_cast<memmerge::TimeStamp>(random() % (count * 10)));
    spec.start_date = TwoDigits(c.year) + "-" + TwoDigits(c.month) + "-" + TwoDigits(c.day);
    spec.start_time = TwoDigits(c.hour) + ":" + TwoDigits(c.minute) + ":" + TwoDigits(c.second);
    spec.total_samples = "2500";
    // Each hundredth file (k = 99, 199, ...) gets signature "XX"; these are the files the comment
    // above calls no recording.
    if (k % 100 == 99) spec.signature = "XX";
    char name[32];
    std::snprintf(name, sizeof name, "A%06ld.MEM", k);
    if (auto written = memmerge::WriteRecording(dir / name, spec); !written) {
      std::cerr << "catalogue_bench: " << EnglishText(written.error()) << "\n";
      std::exit(1);
    }
  }
}

// The directory of count generated files, made unless it already holds that many.
std::filesystem::path Prepare(const std::filesystem::path& root, long count) {
  // An existing directory is reused only if its listing has exactly count entries; otherwise it is
  // wiped and regenerated, so a partial earlier run is never measured.
  const std::filesystem::path dir = root / ("files-" + std::to_string(count));
  const auto listed = memmerge::ListMemFiles(dir);
  if (listed && static_cast<long>(listed->size()) == count) return dir;
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  const auto start = Clock::now();
  Generate(dir, count);
  std::cout << "generated " << count << " files in " << dir.string() << " (" << MillisecondsSince(start) / 1000.0
            << " s)\n";
  return dir;
}

// The least a catalogue must do: open, read 108 bytes, close, one file after another.
double BareLoop(const std::vector<std::string>& paths, std::uint64_t& checksum) {
  const auto start = Clock::now();
  std::array<char, memmerge::kIdentityBytes> bytes{};
  for (const std::string& path : paths) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (::pread(fd, bytes.data(), bytes.size(), 0) > 0) checksum += static_cast<unsigned char>(bytes[97]);
    ::close(fd);
  }
  return MillisecondsSince(start);
}

struct BuildTiming {
  double total_ms;
  double sort_ms;
};

// The build's progress callback brackets the sort: it starts at SortingTimes and stops at the next
// stage, LoadingInitialData. If that stage is never reported, sort_ms stays 0.
BuildTiming TimedBuild(const std::filesystem::path& dir, std::uint64_t& checksum) {
  Clock::time_point sort_start{};
  double sort_ms = 0;
  const auto start = Clock::now();
  const auto build = memmerge::BuildCatalogue(dir, [&](memmerge::CatalogueStage stage) {
    if (stage == memmerge::CatalogueStage::SortingTimes) sort_start = Clock::now();
    if (stage == memmerge::CatalogueStage::LoadingInitialData) sort_ms = MillisecondsSince(sort_start);
  });
  const double total_ms = MillisecondsSince(start);
  if (!build) {
    std::cerr << "catalogue_bench: " << EnglishText(build.error()) << "\n";
    std::exit(1);
  }
  checksum += static_cast<std::uint64_t>(build->catalogue.LastIndex);
  return {total_ms, sort_ms};
}

// bare_ms_per_file is an out parameter. main calls this once per --files value, so the last
// directory's figure is the one MeasureSortScaling uses.
void MeasureDirectory(const std::filesystem::path& dir, int repetitions, double& bare_ms_per_file) {
  const auto listed = memmerge::ListMemFiles(dir);
  if (!listed) {
    std::cerr << "catalogue_bench: " << EnglishText(listed.error()) << "\n";
    std::exit(1);
  }
  std::vector<std::string> paths;
  for (const auto& name : *listed) paths.push_back(memmerge::platform::PathInDirectory(dir, name).string());

  std::uint64_t checksum = 0;
  // An untimed pass of each method first, so neither timed run pays for a cold cache that the
  // other then benefits from.
  BareLoop(paths, checksum);  // warm the caches once for both
  TimedBuild(dir, checksum);
  std::vector<double> bare, total, sort, listing;
  // Each repetition runs bare loop, build and listing in turn. Interleaving keeps drifting
  // conditions from favouring one method; medians absorb outliers.
  for (int r = 0; r < repetitions; ++r) {
    bare.push_back(BareLoop(paths, checksum));
    const BuildTiming timing = TimedBuild(dir, checksum);
    total.push_back(timing.total_ms);
    sort.push_back(timing.sort_ms);
    const auto start = Clock::now();
    checksum += memmerge::ListMemFiles(dir)->size();
    listing.push_back(MillisecondsSince(start));
  }
  // The ratio printed below divides these medians; e.g. 180 ms build against 120 ms bare gives
  // 1.50.
  const double bare_ms = Median(bare), total_ms = Median(total), sort_ms = Median(sort);
  bare_ms_per_file = bare_ms / static_cast<double>(paths.size());
  std::printf("%8zu files, %d repetitions (medians)\n", paths.size(), repetitions);
  std::printf("  bare open/read 108/close loop  %9.2f ms\n", bare_ms);
  std::printf("  catalogue build                %9.2f ms   ratio to bare loop %.2f\n", total_ms, total_ms / bare_ms);
  std::printf("    of which listing             %9.2f ms\n", Median(listing));
  std::printf("    of which selection sort      %9.2f ms   (%.0f%% of the build)\n", sort_ms,
              100.0 * sort_ms / total_ms);
  std::printf("  (checksum %llu)\n", static_cast<unsigned long long>(checksum));
}

// Sorts of synthetic catalogues of n entries, by the tournament the catalogue uses and
// by the textbook linear scan, against n times the bare loop's cost per file.
void MeasureSortScaling(const std::vector<long>& sizes, int repetitions, double bare_ms_per_file) {
  std::printf("\nselection sort alone, against the bare loop's %.2f us per file\n", bare_ms_per_file * 1000.0);
  std::printf("%10s %14s %14s %16s %12s %12s\n", "entries", "tree sort ms", "linear scan ms", "bare loop ms",
              "tree/bare", "linear/bare");
  std::mt19937 random(1);
  long tree_crossover = 0, linear_crossover = 0;
  for (const long n : sizes) {
    memmerge::RecordingCatalogue unsorted;
    for (long k = 0; k < n; ++k) {
      unsorted.FileName.push_back("A" + std::to_string(k) + ".MEM");
      unsorted.StartTime.push_back(static_cast<memmerge::TimeStamp>(random() % static_cast<unsigned long>(n * 10)));
    }
    // LastIndex is the index of the final entry, not a count, so n entries give n - 1.
    unsorted.LastIndex = n - 1;
    // Each repetition sorts a fresh copy of unsorted, because the sort works in place and a second
    // pass would get already ordered input. Only the sort is inside the clock, not the copy.
    const auto time_sort = [&](void (*sort)(memmerge::RecordingCatalogue&)) {
      std::vector<double> times;
      for (int r = 0; r < repetitions; ++r) {
        memmerge::RecordingCatalogue catalogue = unsorted;
        const auto start = Clock::now();
        sort(catalogue);
        times.push_back(MillisecondsSince(start));
      }
      return Median(times);
    };
    const double tree_ms = time_sort(&memmerge::SelectionSortByStartTime);
    const double linear_ms = time_sort(&memmerge::SelectionSortByStartTimeLinear);
    const double bare_ms = bare_ms_per_file * static_cast<double>(n);
    // The crossover is the first size, in the order given, whose sort takes longer than the
    // reading. Later sizes never move it, so it assumes sizes listed in increasing order, as the
    // default list is.
    if (tree_crossover == 0 && tree_ms > bare_ms) tree_crossover = n;
    if (linear_crossover == 0 && linear_ms > bare_ms) linear_crossover = n;
    std::printf("%10ld %14.2f %14.2f %16.2f %12.3f %12.3f\n", n, tree_ms, linear_ms, bare_ms, tree_ms / bare_ms,
                linear_ms / bare_ms);
  }
  const auto verdict = [&](const char* name, long crossover) {
    if (crossover != 0) {
      std::printf("%s: takes longer than the reading from about %ld entries on\n", name, crossover);
    } else {
      // With no crossover, the size reported is the last one listed.
      std::printf("%s: stays below the reading up to %ld entries\n", name, sizes.empty() ? 0 : sizes.back());
    }
  };
  verdict("tree sort", tree_crossover);
  verdict("linear scan", linear_crossover);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  std::filesystem::path root = options.dir;
  // An empty --dir means a fresh temporary root; mkdtemp replaces the XXXXXX in place, hence the
  // writable pattern.data().
  const bool temporary = root.empty();
  if (temporary) {
    std::string pattern = (std::filesystem::temp_directory_path() / "memmerge-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::cerr << "catalogue_bench: cannot create a temporary directory\n";
      return 1;
    }
    root = pattern;
  }

  double bare_ms_per_file = 0;
  for (const long count : options.files) {
    MeasureDirectory(Prepare(root, count), options.repetitions, bare_ms_per_file);
  }
  MeasureSortScaling(options.sort_sizes, options.repetitions, bare_ms_per_file);

  // Only a temporary root is removed, and not with --keep; a root given by --dir is always left in
  // place.
  if (temporary && !options.keep) {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  } else {
    std::cout << "files kept in " << root.string() << "\n";
  }
  return 0;
}
