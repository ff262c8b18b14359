// memmerge-gui-screenshot: pictures of the window for the documentation, drawn the way
// the user would see them, without a display (run it on the offscreen platform).
//
//   memmerge-gui-screenshot --window OUT.png [--about OUT.png] [--master DIR --slave DIR]
//                           [--run OUTPUT_PREFIX] [--report OUT.png --report-run OUTPUT_PREFIX]
//                           [--preview OUT.png --recording FILE --from S --to S --cursors A,B]
//
// With both directories the window shows them as after the user chose each side's
// directory and clicked its first file; with --run also after the user typed the output
// prefix and pressed the start button. --report pictures the report of a second run
// into the other prefix, over the window, once the window's picture is taken. --preview
// pictures the preview of FILE zoomed to the seconds from S to S with its cursors at A and B.
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPixmap>
#include <iostream>
#include <map>
#include <string>

#include "ui/about_text.h"
#include "ui/form01.h"
#include "ui/qt/form01_window.h"
#include "ui/qt/message_box.h"
#include "ui/qt/waveform_window.h"

namespace {

namespace ui = memmerge::ui;

bool Save(QWidget& widget, const QString& path) {
  QApplication::processEvents();
  if (widget.grab().save(path, "PNG")) return true;
  std::cerr << "memmerge-gui-screenshot: " << path.toStdString() << ": cannot write the picture\n";
  return false;
}

void ChooseDirectoryAndFirstFile(ui::Form01& form, ui::qt::Form01Window& window, int side, const std::string& dir) {
  form.Dir1(side).SetPath(dir);
  // The first file as the list shows it.
  QListWidget* list = window.Widget(form.File1(side));
  if (list->count() > 0) form.File1(side).Click(list->item(0)->text().toStdString());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::map<std::string, std::string> options;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; i + 1 < arguments.size(); i += 2)
    options[arguments[i].toStdString()] = arguments[i + 1].toStdString();
  if (options.count("--window") == 0 || arguments.size() % 2 == 0) {
    std::cerr << "usage: memmerge-gui-screenshot --window OUT.png [--about OUT.png] [--master DIR --slave DIR] "
                 "[--run OUTPUT_PREFIX] [--report OUT.png --report-run OUTPUT_PREFIX]\n";
    return 2;
  }

  ui::Form01 form;
  ui::qt::Form01Window window(form);
  form.SetMessageBoxHandler({});  // the About box is pictured on its own
  form.Form_Load();
  if (options.count("--master") && options.count("--slave")) {
    ChooseDirectoryAndFirstFile(form, window, 0, options["--master"]);
    ChooseDirectoryAndFirstFile(form, window, 1, options["--slave"]);
  }
  if (options.count("--run")) {
    form.Text1().SetText(options["--run"]);
    form.Command4().Click();
  }
  if (!Save(window, QString::fromStdString(options["--window"]))) return 1;

  if (options.count("--report") && options.count("--report-run")) {
    form.Text1().SetText(options["--report-run"]);
    form.Command4().Click();
    auto* report = window.findChild<QDialog*>(QStringLiteral("RunReport"));
    if (!report) {
      std::cerr << "memmerge-gui-screenshot: the run met nothing to report\n";
      return 1;
    }
    if (!Save(*report, QString::fromStdString(options["--report"]))) return 1;
  }

  if (options.count("--preview") && options.count("--recording")) {
    QWidget* opened = ui::qt::OpenWaveformPreview(options["--recording"], &window);
    auto* preview = dynamic_cast<ui::qt::WaveformWindow*>(opened);
    if (preview == nullptr) return 1;
    preview->resize(1200, 700);
    preview->grab();  // lays out the plot, so that the model knows its width
    ui::PreviewModel& model = preview->model();
    const auto seconds = [](const std::string& text) { return std::stod(text); };
    if (options.count("--from") && options.count("--to")) {
      const auto window_samples = memmerge::SamplesWithin(model.waveform().scale, model.waveform().sample_count(),
                                                          seconds(options["--from"]), seconds(options["--to"]));
      model.ShowSamples(window_samples.first, window_samples.count);
    }
    if (options.count("--cursors")) {
      const std::string& pair = options["--cursors"];
      const auto comma = pair.find(',');
      model.SetCursors(seconds(pair.substr(0, comma)), seconds(pair.substr(comma + 1)));
    }
    if (!Save(*preview, QString::fromStdString(options["--preview"]))) return 1;
  }

  if (options.count("--about")) {
    auto box = ui::qt::MakeMessageBox(&window, ui::AboutText(), std::string(ui::kAboutTitle));
    box->show();
    if (!Save(*box, QString::fromStdString(options["--about"]))) return 1;
  }
  return 0;
}
