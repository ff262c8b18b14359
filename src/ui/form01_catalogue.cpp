// A side's directory catalogue as the directory panel shows it.
#include "catalogue/catalogue_build.h"
#include "memfile/date_time.h"
#include "ui/form01.h"

namespace memmerge::ui {
namespace {

const char* StageCaption(CatalogueStage stage) {
  switch (stage) {
    case CatalogueStage::LoadingTimes:
      return "日時データロード中";
    case CatalogueStage::SortingTimes:
      return "日時データソート中";
    case CatalogueStage::LoadingInitialData:
      return "初期データロード中";
  }
  return "";
}

}  // namespace

void Form01::Dir1_Change(int s) {
  const std::filesystem::path directory = Dir1(s).path();
  File1(s).SetPath(directory);
  SetMousePointer(kHourglass);

  Side& side = sides_[s];
  side.catalogue = {};
  side.catalogue_files.clear();
  side.catalogue_error.reset();
  auto build = BuildCatalogue(directory, [this, s](CatalogueStage stage) {
    Label41(s).SetCaption(StageCaption(stage));
    Label41(s).SetVisible(true);
  });
  if (build) {
    side.catalogue = std::move(build->catalogue);
    side.catalogue_files = std::move(build->files);
  } else {
    // Shown like a directory without MEM files; the reason stays for whoever asks.
    side.catalogue_error = build.error();
  }

  const RecordingCatalogue& catalogue = side.catalogue;
  if (catalogue.LastIndex <= 0) {
    Label36(3 * s).SetCaption({});
    Label36(3 * s + 1).SetCaption({});
    InFileName(s).SetCaption({});
  } else {
    Label36(3 * s).SetCaption(FormatGeneralDateTime(catalogue.StartTime.front()));
    Label36(3 * s + 1).SetCaption(FormatGeneralDateTime(catalogue.StartTime[catalogue.LastIndex]));
  }
  Label36(3 * s + 2).SetCaption(std::to_string(catalogue.LastIndex + 1));
  Label41(s).SetVisible(false);
  ShowUnreadFiles(side.catalogue_files);
  SetMousePointer(kDefaultPointer);
}

void Form01::ShowUnreadFiles(const std::vector<CatalogueFileReport>& files) {
  // Such a file pairs with nothing and reads as 1899/12/30: without a word the user
  // would not learn that a recording was left out, nor why. The status line names the
  // first, the run's report every one.
  const CatalogueFileReport* first = nullptr;
  int count = 0;
  for (const CatalogueFileReport& file : files) {
    if (!file.unstamped) continue;
    if (!first) first = &file;
    ++count;
  }
  if (!first) return;
  ShowSelectionProblem(
      MakeError(first->unstamped->kind, Msg(MessageId::UnreadFilesInFolder, count, first->unstamped->message)));
}

void Form01::Command1_Click() {
  Dir1_Change(0);
  Dir1_Change(1);
  File1(0).Refresh();
  File1(1).Refresh();
}

}  // namespace memmerge::ui
