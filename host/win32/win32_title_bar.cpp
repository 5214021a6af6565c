/*
 * Decides and applies a light or dark caption for top-level windows. handleTitleBarMessage lets
 * through only a root window being shown or a theme-change message. applyTitleBarTheme then reads
 * the current user's AppsUseLightTheme, maps it to a theme and passes dark or light to the setter.
 * When no value can be read, the window is left alone. The setter tries the current DWM attribute
 * and falls back to the older one.
 */
#include "win32_title_bar.h"

#include <dwmapi.h>

#include <cwchar>

namespace senvix::win32 {
namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE; Windows 10 before 20H1 knew the same switch as 19.
constexpr DWORD kImmersiveDarkMode = 20;
constexpr DWORD kImmersiveDarkModeBefore20H1 = 19;

constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

}  // namespace

std::optional<DWORD> readAppsUseLightTheme() {
  DWORD value = 0;
  DWORD size = sizeof(value);
  // RRF_RT_REG_DWORD: a value of another type is "cannot be read", not garbage.
  if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme", RRF_RT_REG_DWORD,
                   nullptr, &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

TitleBarTheme titleBarThemeFor(std::optional<DWORD> appsUseLightTheme) {
  // Examples: 0 gives Dark, 1 or any other number gives Light, and a missing value gives
  // SystemDefault.
  if (!appsUseLightTheme) return TitleBarTheme::SystemDefault;
  return *appsUseLightTheme == 0 ? TitleBarTheme::Dark : TitleBarTheme::Light;
}

bool setImmersiveDarkMode(HWND window, bool dark) {
  const BOOL value = dark ? TRUE : FALSE;
  if (SUCCEEDED(DwmSetWindowAttribute(window, kImmersiveDarkMode, &value, sizeof(value)))) {
    return true;
  }
  // Reached only when the newer attribute was refused. The result is false only if both attempts
  // fail.
  return SUCCEEDED(
      DwmSetWindowAttribute(window, kImmersiveDarkModeBefore20H1, &value, sizeof(value)));
}

TitleBarTheme applyTitleBarTheme(HWND window, DarkModeSetter setter) {
  const TitleBarTheme theme = titleBarThemeFor(readAppsUseLightTheme());
  if (theme != TitleBarTheme::SystemDefault && window != nullptr) {
    // The setter's result is ignored, so the return value reports the theme chosen, not whether
    // Windows accepted it.
    setter(window, theme == TitleBarTheme::Dark);
  }
  return theme;
}

bool isThemeChangeMessage(UINT message, WPARAM /*wParam*/, LPARAM lParam) {
  switch (message) {
    case WM_DWMCOLORIZATIONCOLORCHANGED:
    case WM_THEMECHANGED:
      return true;
    case WM_SETTINGCHANGE: {
      // Broadcast for every setting; the light/dark switch names "ImmersiveColorSet".
      const auto* area = reinterpret_cast<const wchar_t*>(lParam);
      // lParam may be null for this message, so it is checked before the string comparison.
      return area != nullptr && std::wcscmp(area, L"ImmersiveColorSet") == 0;
    }
    default:
      return false;
  }
}

bool handleTitleBarMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                           DarkModeSetter setter) {
  // Child windows are skipped: only a window that is its own root gets the attribute.
  if (window == nullptr || GetAncestor(window, GA_ROOT) != window) return false;
  // WM_SHOWWINDOW with wParam FALSE means the window is being hidden, which needs no theme.
  const bool showing = message == WM_SHOWWINDOW && wParam != FALSE;
  if (!showing && !isThemeChangeMessage(message, wParam, lParam)) return false;
  return applyTitleBarTheme(window, setter) != TitleBarTheme::SystemDefault;
}

}  // namespace senvix::win32
