// program_resources PROGRAM.exe...: what Explorer shows of each Windows program, read as
// Explorer reads it from the file: the version resource with the project's version, and
// the window's icon in each size the programs carry, pixel for pixel.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/platform/platform.h"
#include "base/version.h"
#include "ui/window_icon.h"

namespace {

// Filled by main from the command-line arguments. Each test first asserts it is non-empty, so a
// run with no programs fails instead of passing with nothing checked.
std::vector<std::string> programs;

// Goes through the platform's UTF-8 path conversion so that non-ASCII program paths reach the wide
// Windows APIs intact.
std::wstring Wide(const std::string& text) { return memmerge::platform::PathFromUtf8(text).native(); }

#pragma pack(push, 2)
// An icon group resource's header and entries, as the system lays them out.
struct GroupIconEntry {
  // Packing to 2 keeps each entry at 14 bytes, as in an icon group resource, where the last field
  // is the id of an icon resource rather than an offset into a file.
  BYTE width;
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bits;
  // The size of the icon image resource this entry names; the test checks it against
  // SizeofResource.
  DWORD bytes;
  WORD id;
};
// The type field is 1 for icons, and count entries follow directly after these three words.
struct GroupIconHeader {
  WORD reserved;
  WORD type;
  WORD count;
};
#pragma pack(pop)

// Reads a string from the U.S. English, Unicode (0409, 04B0) string table. It returns an empty
// string when the entry is missing, which the EXPECT_NE checks against "" catch.
std::wstring VersionString(const std::vector<std::uint8_t>& info, const wchar_t* name) {
  wchar_t* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!::VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value) return L"";
  // The reported length may count the terminating null, so one is dropped when present. For
  // example, "memmerge" reported as 9 characters comes back as 8.
  return std::wstring(value, length > 0 && value[length - 1] == L'\0' ? length - 1 : length);
}

TEST(ProgramResources, EachProgramCarriesTheProjectsVersion) {
  ASSERT_FALSE(programs.empty());
  const std::wstring version = Wide(std::string(memmerge::kVersion));
  std::vector<std::wstring> descriptions;
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    const std::wstring path = Wide(program);
    // A size of 0 means the file has no version resource, or that it could not be read.
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<std::uint8_t> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // This signature marks a real VS_FIXEDFILEINFO at the root block before its fields are
    // trusted.
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // MAKELONG takes the low word first, so the high word holds major and minor and the low word
    // holds patch and 0. For example, version 1.2.3 gives 0x00010002 and 0x00030000.
    const DWORD high = MAKELONG(MEMMERGE_VERSION_MINOR, MEMMERGE_VERSION_MAJOR);
    const DWORD low = MAKELONG(0, MEMMERGE_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    EXPECT_EQ(VersionString(info, L"ProductName"), L"memmerge");
    EXPECT_EQ(VersionString(info, L"ProductVersion"), version);
    EXPECT_EQ(VersionString(info, L"FileVersion"), version);
    EXPECT_NE(VersionString(info, L"CompanyName"), L"");
    // Keeps what follows the last slash or backslash. With no separator, npos + 1 wraps to 0 and
    // the whole path is kept.
    const std::wstring file_name = path.substr(path.find_last_of(L"/\\") + 1);
    EXPECT_EQ(VersionString(info, L"OriginalFilename"), file_name);
    const std::wstring description = VersionString(info, L"FileDescription");
    EXPECT_NE(description, L"");
    // Descriptions gathered so far are kept across the loop, so each program's description must
    // differ from every earlier one.
    for (const std::wstring& other : descriptions) EXPECT_NE(description, other) << "tells the programs apart";
    descriptions.push_back(description);
  }
}

TEST(ProgramResources, EachProgramCarriesTheWindowsIconInEverySize) {
  ASSERT_FALSE(programs.empty());
  const memmerge::ui::IconImage& picture = memmerge::ui::WindowIcon();
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    // Loading as a data file and image resource maps the program without running any of its code;
    // only its resources are used.
    HMODULE module =
        ::LoadLibraryExW(Wide(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    // Looks up icon group 1 of type 14 (RT_GROUP_ICON); the icon images themselves are type 3
    // (RT_ICON).
    HRSRC group_found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));
    ASSERT_NE(group_found, nullptr) << "no icon group";
    auto* group = static_cast<BYTE*>(::LockResource(::LoadResource(module, group_found)));
    const auto* header = reinterpret_cast<const GroupIconHeader*>(group);
    const auto* entries = reinterpret_cast<const GroupIconEntry*>(group + sizeof(GroupIconHeader));
    ASSERT_EQ(header->type, 1);
    // Entries are expected in kSizes order, one per size, so entry i is matched with kSizes[i].
    ASSERT_EQ(header->count, std::size(memmerge::ui::IconImage::kSizes));

    for (int i = 0; i < header->count; ++i) {
      const int size = memmerge::ui::IconImage::kSizes[i];
      SCOPED_TRACE(std::to_string(size) + " x " + std::to_string(size));
      const GroupIconEntry& entry = entries[i];
      EXPECT_EQ(entry.width, size);
      EXPECT_EQ(entry.height, size);
      EXPECT_EQ(entry.bits, 32);
      // The icon the system picks for this size is this entry's.
      EXPECT_EQ(::LookupIconIdFromDirectoryEx(group, TRUE, size, size, LR_DEFAULTCOLOR), entry.id);

      HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3));
      ASSERT_NE(found, nullptr);
      auto* bits = static_cast<BYTE*>(::LockResource(::LoadResource(module, found)));
      ASSERT_EQ(::SizeofResource(module, found), entry.bytes);
      const auto* bitmap = reinterpret_cast<const BITMAPINFOHEADER*>(bits);
      ASSERT_EQ(bitmap->biWidth, size);
      ASSERT_EQ(bitmap->biHeight, 2 * size);  // the colours and the mask
      ASSERT_EQ(bitmap->biBitCount, 32);
      // Makes sure the colour pixels lie inside the resource before the loop reads them. For size
      // 16 that is at least 40 + 16 × 16 × 4 = 1064 bytes.
      ASSERT_GE(entry.bytes, sizeof(BITMAPINFOHEADER) + static_cast<DWORD>(size * size * 4));
      // TRUE asks for an icon rather than a cursor, and 0x00030000 is the format version this call
      // expects. The handle is destroyed at once, because only its creation is checked.
      HICON icon = ::CreateIconFromResourceEx(bits, entry.bytes, TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
      EXPECT_NE(icon, nullptr) << "the system takes it for an icon";
      if (icon) ::DestroyIcon(icon);

      // From the bottom row up, blue, green, red, alpha: the picture enlarged as the
      // window draws it.
      const BYTE* pixels = bits + bitmap->biSize;
      // Mismatches are counted rather than asserted one by one, so a wrong image gives one failure
      // instead of thousands.
      int differing = 0;
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
          // Rows are stored bottom-up, so picture row y is stored row size - 1 - y. For size 16
          // and y = 0, that is byte offset (15 × 16 + x) × 4.
          const BYTE* pixel = pixels + ((size - 1 - y) * size + x) * 4;
          const memmerge::ui::Rgb rgb = picture.ColourAt(x, y, size);
          // Alpha must be 0xFF at every pixel, so the icon is fully opaque.
          if (pixel[0] != rgb.blue || pixel[1] != rgb.green || pixel[2] != rgb.red || pixel[3] != 0xFF) ++differing;
        }
      }
      EXPECT_EQ(differing, 0) << "pixels other than the window's icon";
    }
    ::FreeLibrary(module);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already removed its own flags from argv, so whatever remains is taken as
  // program paths.
  for (int i = 1; i < argc; ++i) programs.emplace_back(argv[i]);
  return RUN_ALL_TESTS();
}
