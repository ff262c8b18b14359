// Drawing a large recording: load and draw timed apart, one process per run.
//
//   plot_bench generate FILE            writes a 16 x 8,000,000-sample 8835 recording
//   plot_bench draw FILE [W H]          loads it, then draws it onto a W x H image
//                                       (default 1200 x 800) as memmerge plot does
//   plot_bench generate FILE SAMPLES    the same recording of SAMPLES samples a channel
//   plot_bench zoom FILE                the preview's redraw at three zoom levels
//
// zoom prints pyramid_seconds (the min/max pyramid built once at the preview's
// opening), pyramid_bytes against record_bytes, and redraw_whole_seconds,
// redraw_tenth_seconds and redraw_thousandth_seconds: the median of 9 redraws of a
// 1200 x 800 picture whose window moved, showing the whole record, a tenth and a
// thousandth of it.
//
// draw prints one line of key=value figures: load_seconds (the recording read whole),
// draw_seconds (the first picture of that size: the min/max pass over every channel
// and the painting), repaint_seconds (the same size again, as a window repaints from
// its kept columns) and the peak resident memory.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "memfile/mem_writer.h"
#include "process_figures.h"
#include "ui/preview_model.h"
#include "ui/qt/waveform_painter.h"
#include "ui/waveform.h"

namespace {

using namespace memmerge;
using Clock = std::chrono::steady_clock;

constexpr int kChannels = 16;
std::int64_t kSamples = 8'000'000;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool Generate(const std::string& file) {
  RecordingSpec spec;
  spec.model = "8835";
  spec.samples_per_div = "100000";
  spec.time_per_div = "100ms";
  spec.record_length_div = std::to_string(kSamples / 100000);
  spec.pretrigger_percent = "10";
  spec.channels.clear();
  for (int c = 0; c < kChannels; ++c) spec.channels.push_back({.slot = c, .range = "1V"});
  spec.samples = kSamples;
  // Triangles of different periods with a step at the trigger: cheap to generate, and
  // every column holds a real range of values.
  spec.value = [](std::int64_t k, int c) {
    const std::int64_t period = 4001 + 977 * c;
    const std::int64_t phase = k % period;
    const std::int64_t triangle = phase < period / 2 ? phase : period - phase;
    return (k < kSamples / 10 ? -8000 : 8000) + static_cast<int>(triangle * 12000 / period);
  };
  const auto start = Clock::now();
  if (auto written = WriteRecording(file, spec); !written) {
    std::cerr << "plot_bench: " << EnglishText(written.error()) << "\n";
    return false;
  }
  std::cout << "generated " << file << " (" << kChannels << " x " << kSamples << " samples) in " << SecondsSince(start)
            << " s\n";
  return true;
}

// Qt's painting without a display. Qt keeps argc and argv for the application's lifetime.
struct OffscreenApplication {
  int argc = 3;
  char program[11] = "plot_bench";
  char option[10] = "-platform";
  char platform[10] = "offscreen";
  char* argv[4] = {program, option, platform, nullptr};
  QGuiApplication application{argc, argv};
};

int Draw(const std::string& file, int width, int height) {
  const OffscreenApplication application;

  auto start = Clock::now();
  const Result<ui::Waveform> waveform = ui::LoadWaveform(file);
  const double load_seconds = SecondsSince(start);
  if (!waveform) {
    std::cerr << "plot_bench: " << EnglishText(waveform.error()) << "\n";
    return 1;
  }

  QImage image(width, height, QImage::Format_RGB32);
  ui::PreviewModel model(*waveform);
  ui::qt::WaveformPainter drawing(model, "bench");
  start = Clock::now();
  {
    QPainter painter(&image);
    drawing.Paint(painter, image.rect());
  }
  const double draw_seconds = SecondsSince(start);
  start = Clock::now();
  {
    QPainter painter(&image);
    drawing.Paint(painter, image.rect());
  }
  const double repaint_seconds = SecondsSince(start);

  std::cout << "channels=" << waveform->scale.channels.size() << " samples=" << waveform->sample_count()
            << " load_seconds=" << load_seconds << " draw_seconds=" << draw_seconds
            << " repaint_seconds=" << repaint_seconds << " peak_rss_kb=" << bench::PeakMemoryKb() << "\n";
  return 0;
}

int Zoom(const std::string& file) {
  const OffscreenApplication application;
  const Result<ui::Waveform> waveform = ui::LoadWaveform(file);
  if (!waveform) {
    std::cerr << "plot_bench: " << EnglishText(waveform.error()) << "\n";
    return 1;
  }
  auto start = Clock::now();
  ui::PreviewModel model(*waveform);
  const double pyramid_seconds = SecondsSince(start);
  QImage image(1200, 800, QImage::Format_RGB32);
  ui::qt::WaveformPainter drawing(model, "bench");
  {
    QPainter painter(&image);
    drawing.Paint(painter, image.rect());
  }
  const std::int64_t n = waveform->sample_count();
  std::cout << "channels=" << waveform->scale.channels.size() << " samples=" << n
            << " pyramid_seconds=" << pyramid_seconds << " pyramid_bytes=" << model.pyramid().bytes()
            << " record_bytes=" << waveform->data.word_count() * 2;
  for (const auto& [name, divisor] : {std::pair{"whole", 1}, std::pair{"tenth", 10}, std::pair{"thousandth", 1000}}) {
    std::vector<double> times;
    for (int i = 0; i < 9; ++i) {
      // A window that moved, so that nothing drawn before is kept.
      const std::int64_t count = n / divisor;
      model.ShowSamples((n - count) * i / 8, count);
      start = Clock::now();
      QPainter painter(&image);
      drawing.Paint(painter, image.rect());
      times.push_back(SecondsSince(start));
    }
    std::sort(times.begin(), times.end());
    std::cout << " redraw_" << name << "_seconds=" << times[4];
  }
  std::cout << " peak_rss_kb=" << bench::PeakMemoryKb() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "generate") return Generate(args[1]) ? 0 : 1;
  if (args.size() == 3 && args[0] == "generate") {
    kSamples = std::stoll(args[2]);
    return Generate(args[1]) ? 0 : 1;
  }
  if (args.size() == 2 && args[0] == "zoom") return Zoom(args[1]);
  if (args.size() == 2 && args[0] == "draw") return Draw(args[1], 1200, 800);
  if (args.size() == 4 && args[0] == "draw") return Draw(args[1], std::stoi(args[2]), std::stoi(args[3]));
  std::cerr << "usage: plot_bench generate FILE [SAMPLES] | draw FILE [WIDTH HEIGHT] | zoom FILE\n";
  return 2;
}
