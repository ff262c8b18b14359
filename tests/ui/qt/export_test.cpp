// The preview's export: its button, the file dialog (replaced by a seam), the progress
// dialog's cancel and the messages, all in Japanese.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "base/output_file.h"
#include "memfile/mem_writer.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "ui/qt/waveform_window.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

// A window's child process below ends through exit, where the leak check counts what
// libraries keep to the end of a process by design: fontconfig's font set, which Qt
// holds for the process's life, and HDF5's caches for a file a failed write gave up
// (HDF5's own clean-up at exit stays off, it crashes on such a file).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libhdf5_serial.so\n"; }
#endif

namespace memmerge::ui::qt::testing {
namespace {

namespace fs = std::filesystem;
using memmerge::testing::TempDir;

// A preview of a recording of 2 channels x 3000 samples, the dialog answered by choose.
struct ExportWindow {
  explicit ExportWindow(ExportDialog choose) {
    RecordingSpec spec;
    spec.samples = 3000;
    spec.record_length_div = "30";
    spec.value = [](std::int64_t k, int c) { return static_cast<int>(k % 400 - c); };
    EXPECT_TRUE(WriteRecording(dir / "A0001.MEM", spec));
    SetExportDialog(std::move(choose));
    window = dynamic_cast<WaveformWindow*>(OpenWaveformPreview(dir / "A0001.MEM", nullptr));
    EXPECT_NE(window, nullptr);
    button = window->findChild<QPushButton*>(QStringLiteral("ExportButton"));
    EXPECT_NE(button, nullptr);
  }
  ~ExportWindow() {
    SetExportDialog({});
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == QStringLiteral("ExportMessage")) delete widget;
    }
    delete window;
  }
  ExportWindow(const ExportWindow&) = delete;
  ExportWindow& operator=(const ExportWindow&) = delete;

  // The message the export opened, if any.
  QMessageBox* Message() const { return window->findChild<QMessageBox*>(QStringLiteral("ExportMessage")); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  WaveformWindow* window = nullptr;
  QPushButton* button = nullptr;
};

TEST(WindowExport, TheButtonWritesTheFileTheDialogNames) {
  const struct {
    const char* name;
    ExportFormat format;
    const char* file;
  } cases[] = {{"CSV", ExportFormat::Csv, "out.csv"},
               {"HDF5", ExportFormat::Hdf5, "out.h5"},
               {"MATLAB", ExportFormat::Mat, "out.mat"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (EntryOf(BuiltInExportFormats(), c.format).make == nullptr) continue;
    fs::path suggested;
    fs::path chosen;
    ExportWindow f([&](QWidget*, const fs::path& offered) {
      suggested = offered;
      return ExportChoice{chosen, c.format};
    });
    chosen = f.dir / c.file;
    EXPECT_EQ(f.button->text(), QStringLiteral("書き出し…"));
    QTest::mouseClick(f.button, Qt::LeftButton);

    // The dialog starts in the recording's folder, with its name.
    EXPECT_EQ(suggested, f.dir / "A0001.csv");
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"A0001.MEM", c.file}));
    EXPECT_GT(fs::file_size(chosen), 3000u * 8);  // every sample written
    QMessageBox* message = f.Message();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QString::fromStdString(chosen.string()) + QStringLiteral(" に書き出しました"));
    EXPECT_FALSE(message->isModal());
    EXPECT_TRUE(f.button->isEnabled());
  }
}

TEST(WindowExport, CancellingWritesNothingAndSaysNothing) {
  const struct {
    const char* name;
    bool in_progress;  // the progress dialog's cancel rather than the file dialog's
  } cases[] = {{"in the file dialog", false}, {"in the progress dialog", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExportWindow* window = nullptr;
    ExportWindow f([&](QWidget*, const fs::path&) -> std::optional<ExportChoice> {
      if (!c.in_progress) return std::nullopt;
      // Pressed while the first block is written: the progress dialog is up by then.
      QTimer::singleShot(0, [&] {
        auto* progress = window->window->findChild<QProgressDialog*>(QStringLiteral("ExportProgress"));
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->labelText(), QStringLiteral("out.csv を書き出しています…"));
        progress->cancel();
      });
      return ExportChoice{window->dir / "out.csv", ExportFormat::Csv};
    });
    window = &f;
    QTest::mouseClick(f.button, Qt::LeftButton);
    EXPECT_EQ(f.Names(), std::vector<std::string>{"A0001.MEM"});
    EXPECT_EQ(f.Message(), nullptr);
  }
}

TEST(WindowExport, AFailureIsShownInJapanese) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path& dir)> output;  // what the dialog names; made here
    std::string reason;                                   // after "PATH: "
    std::vector<std::string> names;                       // the directory's afterwards
  };
  const Case cases[] = {
      {"a missing directory", [](const fs::path& dir) { return dir / "none" / "out.csv"; }, "", {"A0001.MEM"}},
      {"another recording",
       [](const fs::path& dir) {
         EXPECT_TRUE(WriteRecording(dir / "B0001.MEM", RecordingSpec{}));
         return dir / "B0001.MEM";
       },
       "MEM 波形ファイルです。上書きしないので別の名前を指定してください",
       {"A0001.MEM", "B0001.MEM"}},
      {"a FIFO",
       [](const fs::path& dir) {
         EXPECT_EQ(::mkfifo((dir / "pipe.csv").c_str(), 0666), 0);
         return dir / "pipe.csv";
       },
       "通常のファイルではありません: FIFO (名前付きパイプ)",
       {"A0001.MEM", "pipe.csv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportWindow* window = nullptr;
    fs::path output;
    ExportWindow f([&](QWidget*, const fs::path&) { return ExportChoice{output, ExportFormat::Csv}; });
    window = &f;
    output = c.output(window->dir.path());
    // What was at the output stays: its kind, and a regular file's bytes.
    const fs::file_type type_before = fs::symlink_status(output).type();
    const auto bytes_before =
        fs::is_regular_file(output) ? memmerge::testing::ReadBytes(output) : std::vector<std::uint8_t>{};
    QTest::mouseClick(f.button, Qt::LeftButton);
    QMessageBox* message = f.Message();
    ASSERT_NE(message, nullptr);
    QString expected;
    if (c.reason.empty()) {
      const QString missing = QString::fromStdString((f.dir / "none").string());
      expected = QStringLiteral("書き出せませんでした。\n") + missing + QStringLiteral("/out.csv: 出力先のフォルダ ") +
                 missing + QStringLiteral(" がありません");
    } else {
      expected = QStringLiteral("書き出せませんでした。\n") + QString::fromStdString(output.string() + ": " + c.reason);
    }
    EXPECT_EQ(message->text(), expected);
    EXPECT_EQ(f.Names(), c.names);
    EXPECT_EQ(fs::symlink_status(output).type(), type_before);
    if (fs::is_regular_file(output)) {
      EXPECT_EQ(memmerge::testing::ReadBytes(output), bytes_before);
    }
  }
}

// HDF5 and matio tidy up at the process's exit: a window whose exports failed half-way
// (a file size limit) must still end normally, also after a second export. Run in a
// process of its own that ends as a closed window's does, through exit.
TEST(WindowExport, AWindowWhoseExportsFailedEndsNormally) {
  const struct {
    const char* name;
    ExportFormat format;
    const char* extension;
  } cases[] = {{"HDF5", ExportFormat::Hdf5, ".h5"}, {"MATLAB", ExportFormat::Mat, ".mat"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (EntryOf(BuiltInExportFormats(), c.format).make == nullptr) continue;
    const memmerge::testing::ChildEnd end = memmerge::testing::RunInChild(
        [&] {
          int exports = 0;
          ExportWindow* window = nullptr;
          ExportWindow f([&](QWidget*, const fs::path&) {
            return ExportChoice{window->dir / ("out" + std::to_string(++exports) + c.extension), c.format};
          });
          window = &f;
          // Room for the recording, not for its export (3000 rows of 3 doubles).
          ::signal(SIGXFSZ, SIG_IGN);
          const rlimit size{20 * 1024, 20 * 1024};
          ::setrlimit(RLIMIT_FSIZE, &size);
          std::string report;
          for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(f.button, Qt::LeftButton);
            QMessageBox* message = f.Message();
            report += message ? message->text().toStdString() + "\n" : "no message\n";
            delete message;
          }
          report += "files:";
          for (const std::string& name : f.Names()) report += " " + name;
          return report;
        },
        std::chrono::seconds(120), memmerge::testing::ChildExit::Normally);
    ASSERT_TRUE(end.exited) << "signal " << end.signal << (end.timed_out ? ", timed out" : "");
    EXPECT_EQ(end.exit_status, 0);
    std::size_t failures = 0;
    for (std::size_t at = 0; (at = end.report.find("ファイルが大きすぎます", at)) != std::string::npos; ++at)
      ++failures;
    EXPECT_EQ(failures, 2u) << end.report;
    // Nothing of either export stays.
    EXPECT_TRUE(end.report.ends_with("\nfiles: A0001.MEM")) << end.report;
  }
}

}  // namespace
}  // namespace memmerge::ui::qt::testing
