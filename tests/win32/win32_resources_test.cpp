// The resources of senvix_ppg.exe, compiled with the MinGW resource compiler and linked into
// this program, read back through the same Windows calls Explorer and the loader use.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "check.h"

namespace {

// Each char becomes one wchar_t by a plain cast, so the text is taken as ASCII. SENVIX_VERSION and
// the block names are passed through it.
std::wstring widen(const char* text) {
  std::wstring out;
  while (*text != '\0') out += static_cast<wchar_t>(*text++);
  return out;
}

// Reads one string value from the running executable's own version resource, since
// GetModuleFileNameW with a null module gives this program's path. A missing resource and an
// unreadable one give distinct bracketed texts, and a missing or empty key gives an empty string,
// so each case fails the equality checks in its own way.
std::wstring versionString(const std::string& block, const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) return L"<no version resource>";
  std::string data(size, '\0');
  if (!GetFileVersionInfoW(path, 0, size, data.data())) return L"<unreadable>";
  // The query has the form \StringFileInfo\<block>\<name>, for example
  // \StringFileInfo\040904B0\ProductName.
  const std::wstring query = L"\\StringFileInfo\\" + widen(block.c_str()) + L"\\" + name;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), query.c_str(), &value, &length) || length == 0) return {};
  // The value points into data, so it is copied into the returned wstring here, before data goes
  // out of scope.
  return static_cast<const wchar_t*>(value);
}

// Reads the file the same way as versionString, but the query "\" returns the root
// VS_FIXEDFILEINFO. It returns false on any failure or when the block is shorter than the struct.
bool fixedVersion(VS_FIXEDFILEINFO* out) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  std::string data(size, '\0');
  if (size == 0 || !GetFileVersionInfoW(path, 0, size, data.data())) return false;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", &value, &length) || length < sizeof(*out)) return false;
  std::memcpy(out, value, sizeof(*out));
  return true;
}

}  // namespace

TEST_CASE(resources, version_is_the_program_version) {
  // SENVIX_VERSION is what --version prints ("1.1.0+7"); the resource must say the same.
  unsigned major = 0, minor = 0, patch = 0, build = 0;
  // Fails unless all four numbers parse.
  CHECK(std::sscanf(SENVIX_VERSION, "%u.%u.%u+%u", &major, &minor, &patch, &build) == 4);
  VS_FIXEDFILEINFO info{};
  // CHECK returns its condition, so the field checks run only when the fixed block was read.
  if (CHECK(fixedVersion(&info))) {
    CHECK(info.dwSignature == 0xFEEF04BD);
    // MAKELONG puts its first argument in the low word, so for "1.1.0+7" MS is 0x00010001 and LS
    // is 0x00000007.
    CHECK(info.dwFileVersionMS == DWORD(MAKELONG(minor, major)));
    CHECK(info.dwFileVersionLS == DWORD(MAKELONG(build, patch)));
    CHECK(info.dwProductVersionMS == info.dwFileVersionMS);
    CHECK(info.dwProductVersionLS == info.dwFileVersionLS);
    CHECK(info.dwFileType == VFT_APP);
  }
  const std::wstring version = widen(SENVIX_VERSION);
  CHECK(versionString("040904B0", L"ProductName") == L"senvix_ppg");
  CHECK(versionString("040904B0", L"ProductVersion") == version);
  CHECK(versionString("040904B0", L"FileVersion") == version);
  CHECK(versionString("040904B0", L"OriginalFilename") == L"senvix_ppg.exe");
}

TEST_CASE(resources, icon_101_from_16_to_256_pixels) {
  HMODULE self = GetModuleHandleW(nullptr);
  // The icon directory lists every size.
  HRSRC group = FindResourceW(self, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  if (!CHECK(group != nullptr)) return;
  const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(self, group)));
  if (!CHECK(dir != nullptr)) return;
  // The GRPICONDIR header is three little-endian 16-bit words. The third word, at bytes 4 and 5,
  // is the entry count, and 14-byte entries follow from byte 6, so entry 2 starts at byte 34.
  const int count = dir[4] | (dir[5] << 8);
  std::set<int> sizes;
  for (int i = 0; i < count; ++i) {
    const BYTE* entry = dir + 6 + 14 * i;  // GRPICONDIRENTRY
    // In the icon format a width byte of 0 stands for 256 pixels.
    sizes.insert(entry[0] == 0 ? 256 : entry[0]);
    // Bytes 6 and 7 of an entry hold its bit count.
    CHECK((entry[6] | (entry[7] << 8)) == 32);  // 32 bits per pixel, with alpha
  }
  CHECK(sizes == (std::set<int>{16, 24, 32, 48, 64, 128, 256}));
  // The loader makes real icons of them.
  for (int size : {16, 32, 48, 256}) {
    // LoadImageW picks the group's image for the requested size. Without LR_SHARED the icon is
    // owned here and is freed by DestroyIcon below.
    HICON icon = static_cast<HICON>(
        LoadImageW(self, MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    if (!CHECK(icon != nullptr)) continue;
    ICONINFO iconInfo{};
    BITMAP bitmap{};
    // GetIconInfo creates colour and mask bitmaps that the caller must delete, which the two
    // DeleteObject calls do.
    if (CHECK(GetIconInfo(icon, &iconInfo))) {
      GetObjectW(iconInfo.hbmColor, sizeof(bitmap), &bitmap);
      CHECK(bitmap.bmWidth == size);
      CHECK(bitmap.bmHeight == size);
      DeleteObject(iconInfo.hbmColor);
      DeleteObject(iconInfo.hbmMask);
    }
    DestroyIcon(icon);
  }
}

TEST_CASE(resources, manifest_is_embedded) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  if (!CHECK(found != nullptr)) return;
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(self, found)));
  // The resource has no terminating null, so its length comes from SizeofResource.
  const std::string manifest(bytes, SizeofResource(self, found));
  // Each entry is searched as a plain substring, so attribute order and spacing in the manifest
  // must match these texts exactly.
  for (const char* wanted :
       {"<dpiAwareness "
        "xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2",
        "level=\"asInvoker\"", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"}) {
    if (!CHECK(manifest.find(wanted) != std::string::npos)) std::printf("    missing %s\n", wanted);
  }
}

int main(int argc, char** argv) {
  // The first command-line argument, when given, is passed as the name of the group to run.
  return check::runGroup(argc > 1 ? argv[1] : "");
}
