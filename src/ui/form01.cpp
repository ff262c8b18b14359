#include "ui/form01.h"

#include "merge/output_path.h"

#include <memory>
#include <system_error>

namespace memmerge::ui {
namespace {

const MessageId kSideName[kSides] = {MessageId::MasterSide, MessageId::SlaveSide};

ControlArray<Label> Labels(const char* name, int size, const std::function<std::string(int)>& caption = {}) {
  return ControlArray<Label>(
      size, [&](int index) { return std::make_unique<Label>(name, index, caption ? caption(index) : std::string()); });
}

ControlArray<Frame> Frames(const char* name, const std::function<std::string(int)>& caption) {
  return ControlArray<Frame>(kSides, [&](int s) { return std::make_unique<Frame>(name, s, caption(s)); });
}

}  // namespace

std::string InitialChannelCaption(int side, int row) {
  const int channel = side == 0 ? row + 1 : 2 * (row % 8) + row / 8 + 1;
  return "ch" + std::to_string(channel);
}

std::filesystem::path Form01::CurrentDirectory() {
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::filesystem::path(".") : current;
}

Form01::Form01(const std::filesystem::path& start_directory)
    : frame13_(Frames("Frame13",
                      [](int s) { return s == 0 ? "入力データフォルダ(マスター)" : "入力データフォルダ(スレーブ)"; })),
      drive1_(kSides, [&](int s) { return std::make_unique<DriveList>("Drive1", s, DriveOf(start_directory)); }),
      dir1_(kSides, [&](int s) { return std::make_unique<DirectoryList>("Dir1", s, start_directory); }),
      file1_(kSides, [&](int s) { return std::make_unique<FileList>("File1", s, start_directory); }),
      label41_(Labels("Label41", kSides, [](int) { return "データロード中"; })),
      label36_(Labels("Label36", 3 * kSides)),
      in_file_name_(Labels("InFileName", kSides)),
      frame19_(Frames("Frame19", [](int) { return "入力ファイル情報"; })),
      label28_(Labels("Label28", kSides, [](int) { return "----"; })),
      label15_(Labels("Label15", 4 * kSides)),
      t_div_(Labels("T_Div", kSides)),
      v_div_(Labels("V_Div", kSides)),
      lab_asn_(Labels("LabASn", kSides)),
      label21_(Labels("Label21", kSides)),
      label26_(Labels("Label26", 2 * kSides)),
      frame18_(Frames("Frame18", [](int) { return "入力レンジ(/DIV)"; })),
      label12_(Labels("Label12", kSides * kChannelRows,
                      [](int index) { return InitialChannelCaption(index / kChannelRows, index % kChannelRows); })),
      label14_(Labels("Label14", kSides * kChannelRows)),
      check2_(kSides * kChannelRows, [](int index) { return std::make_unique<CheckBox>("Check2", index); }),
      label37_(Labels("Label37", kSides, [](int) { return "読み込み中データ"; })),
      text1_("Text1", std::nullopt, DefaultOutputPrefix()),
      text4_("Text4", std::nullopt, "5"),
      check1_("Check1", std::nullopt, "合成後、元ののファイルを削除"),
      command4_("Command4", std::nullopt, "データ変換開始"),
      command1_("Command1", std::nullopt, "リフレッシュ"),
      command5_("Command5", std::nullopt, "終　　了"),
      label8_("Label8", std::nullopt, "出力ファイル"),
      label38_("Label38", std::nullopt, "ファイル合成時差チェック"),
      status_line_("StatusLine", std::nullopt) {
  for (int s = 0; s < kSides; ++s) {
    sides_[s].read_error = MakeError(ErrorKind::CannotOpen, Msg(MessageId::NoFileSelected, Msg(kSideName[s])));
    Label41(s).SetVisible(false);
  }

  const auto add = [&](auto& array) {
    for (int index = 0; index < array.size(); ++index) controls_.push_back(&array(index));
  };
  add(frame13_);
  add(drive1_);
  add(dir1_);
  add(file1_);
  add(label41_);
  add(label36_);
  add(in_file_name_);
  add(frame19_);
  add(label28_);
  add(label15_);
  add(t_div_);
  add(v_div_);
  add(lab_asn_);
  add(label21_);
  add(label26_);
  add(frame18_);
  add(label12_);
  add(label14_);
  add(check2_);
  add(label37_);
  for (Control* single : std::initializer_list<Control*>{&text1_, &text4_, &check1_, &command4_, &command1_, &command5_,
                                                         &label8_, &label38_, &status_line_}) {
    controls_.push_back(single);
  }
  WireEvents();
}

Form01::~Form01() = default;

void Form01::WireEvents() {
  for (int s = 0; s < kSides; ++s) {
    Drive1(s).OnChange([this, s] { Raise([this, s] { Drive1_Change(s); }); });
    Dir1(s).OnChange([this, s] { Raise([this, s] { Dir1_Change(s); }); });
    File1(s).OnClick([this, s] { Raise([this, s] { File1_Click(s); }); });
    InFileName(s).OnChange([this, s] { Raise([this, s] { InFileName_Change(s); }); });
  }
  Text4().OnChange([this] { Raise([this] { Text4_Change(); }); });
  Command1().OnClick([this] { Raise([this] { Command1_Click(); }); });
  Command4().OnClick([this] { Raise([this] { Command4_Click(); }); });
  Command5().OnClick([this] { Raise([this] { Command5_Click(); }); });
}

void Form01::Raise(const std::function<void()>& handler) {
  if (!end_requested_ && !modal_message_open_) handler();
}

Control* Form01::FindControl(std::string_view name, std::optional<int> index) const {
  for (Control* control : controls_) {
    if (control->name() == name && control->index() == index) return control;
  }
  return nullptr;
}

void Form01::SetMousePointer(int pointer) {
  if (pointer == mouse_pointer_) return;
  mouse_pointer_ = pointer;
  NotifyObservers();
}

void Form01::RequestEnd() {
  if (end_requested_) return;
  end_requested_ = true;
  NotifyObservers();
  if (end_handler_) end_handler_();
}

}  // namespace memmerge::ui
