// memmerge plot: a recording's waveforms as a PNG picture, drawn without a display.
#include <CLI/CLI.hpp>
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "base/output_file.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/option_checks.h"
#include "export/sample_selection.h"
#include "memfile/recording_header.h"
#include "ui/preview_model.h"
#include "ui/qt/waveform_painter.h"
#include "ui/waveform.h"

namespace memmerge::cli {
namespace {

namespace fs = std::filesystem;

constexpr int kDefaultWidth = 1200;
constexpr int kDefaultHeight = 800;
constexpr int kSmallestSide = 200;
constexpr int kLargestSide = 10000;

// A PNG on a terminal is of no use, and a file named "-" is not what was meant.
const CLI::Validator kNotStandardOutput(
    [](std::string& text) { return text == "-" ? English(Msg(MessageId::PictureNotToStandardOutput)) : std::string(); },
    "FILE", "not standard output");

struct PlotOptions {
  std::string file;
  std::string output;
  std::optional<std::string> from;  // checked by SecondsValue
  std::optional<std::string> to;
  std::optional<std::string> cursors;  // checked by SecondsPairValue
  std::optional<std::string> overlay;  // two channel labels, CHA,CHB; checked by ListValue
  int width = kDefaultWidth;
  int height = kDefaultHeight;
};

// QtGui lays out text only inside a QGuiApplication. The command brings one up on the
// offscreen platform, which needs no display, unless the process has one already (the
// window's tests run the command line inside theirs).
class OffscreenGui {
 public:
  OffscreenGui() {
    if (QCoreApplication::instance() != nullptr) return;
    application_ = std::make_unique<QGuiApplication>(argc_, argv_);
  }
  bool ready() const { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

 private:
  // Qt keeps both for the application's lifetime; the platform named here wins over
  // QT_QPA_PLATFORM.
  char program_[9] = "memmerge";
  char platform_option_[10] = "-platform";
  char platform_[10] = "offscreen";
  char* argv_[4] = {program_, platform_option_, platform_, nullptr};
  int argc_ = 3;
  std::unique_ptr<QGuiApplication> application_;
};

// FILE's name with the extension .png, in the current directory: a recording often
// lies on the recorder's medium or a read-only copy of it.
fs::path DefaultPlotPath(const fs::path& file) {
  fs::path name = file.filename();
  name.replace_extension(".png");
  return name;
}

Status WritePng(const QImage& image, const fs::path& target) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) {
    return MakeError(ErrorKind::WriteFailed, Msg(MessageId::CannotEncodePng, DisplayPath(target)));
  }
  auto output = StagedOutputFile::Create(target);
  if (!output) return output.error();
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                            static_cast<std::size_t>(png.size()));
  if (auto written = output->Write(bytes); !written) return written;
  return output->Commit();
}

int RunPlot(const PlotOptions& options, CommandContext& context) {
  const fs::path file = options.file;
  const fs::path target = options.output.empty() ? DefaultPlotPath(file) : fs::path(options.output);
  // The picture would replace the recording it shows.
  std::error_code error;
  if (fs::equivalent(file, target, error)) {
    context.err << "memmerge: " << DisplayPath(target) << ": is the recording itself; name another picture with -o\n";
    return kExitFailure;
  }
  if (ReadsAsRecording(target)) {
    context.err << "memmerge: " << English(Msg(MessageId::OutputIsARecording, DisplayPath(target))) << "\n";
    return kExitFailure;
  }
  // The recording first: a bad file is reported before any of Qt comes up.
  const Result<ui::Waveform> waveform = ui::LoadWaveform(file);
  if (!waveform) {
    context.err << "memmerge: " << EnglishText(waveform.error()) << "\n";
    return ExitStatusOf(waveform.error());
  }
  // The window of time and the cursors as the preview would show them.
  ui::PreviewModel model(*waveform);
  if (options.from || options.to) {
    const std::optional<double> from = options.from ? std::optional(SecondsOf(*options.from)) : std::nullopt;
    const std::optional<double> to = options.to ? std::optional(SecondsOf(*options.to)) : std::nullopt;
    const auto window = SelectSamples(waveform->scale, waveform->sample_count(), from, to, DisplayPath(file));
    if (!window) {
      context.err << "memmerge: " << EnglishText(window.error()) << "\n";
      return ExitStatusOf(window.error());
    }
    model.ShowSamples(window->first, window->count);
  }
  if (options.overlay) {
    // Two channels in one strip: the way to see a shared signal of both recorders coincide.
    const std::vector<std::string> labels = ListItems(*options.overlay);
    if (labels.size() != 2) {
      context.err << "memmerge: " << English(Msg(MessageId::PlotOverlayForm, *options.overlay)) << "\n";
      return kExitUsage;
    }
    const auto channels = ChannelIndices(waveform->scale, labels, DisplayPath(file));
    if (!channels) {
      context.err << "memmerge: " << EnglishText(channels.error()) << "\n";
      return kExitUsage;
    }
    model.SetOverlay(std::pair{static_cast<int>((*channels)[0]), static_cast<int>((*channels)[1])});
  }
  if (options.cursors) {
    const auto comma = options.cursors->find(',');
    model.SetCursors(SecondsOf(options.cursors->substr(0, comma)), SecondsOf(options.cursors->substr(comma + 1)));
  }
  const OffscreenGui gui;
  if (!gui.ready()) {
    context.err << "memmerge: plot: this process runs Qt without its GUI module; the picture cannot be drawn\n";
    return kExitFailure;
  }
  const QImage image = ui::qt::RenderWaveform(model, file.filename().string(), QSize(options.width, options.height));
  if (auto written = WritePng(image, target); !written) {
    context.err << "memmerge: " << EnglishText(written.error()) << "\n";
    return kExitFailure;
  }
  context.out << "wrote " << DisplayPath(target) << " (" << options.width << "x" << options.height << ")\n";
  return kExitOk;
}

}  // namespace

void AddPlotCommand(CLI::App& app, CommandContext& context) {
  auto options = std::make_shared<PlotOptions>();
  CLI::App* command = app.add_subcommand("plot", "Draw the waveforms of one MEM file into a PNG picture");
  command->footer(
      "Draws every active analog channel as its own strip with its label and range, the values in the unit of "
      "the range, the time in seconds from the trigger point (in ms, us or ns for short records) and a marker at "
      "the trigger: the picture the window's preview shows. Needs no display. Without -o the picture goes into "
      "the current directory under FILE's name with the extension .png (FILE often lies on a read-only medium); "
      "an existing picture is replaced. --from and --to draw only the samples between those times (as `export` "
      "takes them), at the preview's zoom; --cursors A,B draws the preview's two cursors at those times with "
      "their readout (the figures of `memmerge measure`); --overlay CHA,CHB draws channel CHB in the strip of CHA, "
      "as the preview's overlay does. Exit status 1 when FILE cannot be read or drawn or the "
      "picture cannot be "
      "written, 2 for a wrong command line.");
  command->add_option("FILE", options->file, "The MEM file")->required();
  command->add_option("-o,--output", options->output, "The PNG file to write (default: ./NAME.png)")
      ->check(NonEmptyValue())
      ->check(kNotStandardOutput);
  command->add_option("--from", options->from, "Start of the time window drawn, in seconds from the trigger")
      ->check(SecondsValue());
  command->add_option("--to", options->to, "End of the time window drawn, in seconds from the trigger")
      ->check(SecondsValue());
  command->add_option("--cursors", options->cursors, "Cursors A and B at these times in seconds: A,B")
      ->check(SecondsPairValue());
  command
      ->add_option("--overlay", options->overlay,
                   "Two channels drawn in one strip, by their labels: CHA,CHB (a shared signal of both recorders)")
      ->check(ListValue());
  command->add_option("--width", options->width, "Width of the picture in pixels")
      ->capture_default_str()
      ->transform(WholeNumberIn(kSmallestSide, kLargestSide));
  command->add_option("--height", options->height, "Height of the picture in pixels")
      ->capture_default_str()
      ->transform(WholeNumberIn(kSmallestSide, kLargestSide));
  command->callback([options, &context] { context.exit_code = RunPlot(*options, context); });
}

}  // namespace memmerge::cli
