#pragma once
// Title-bar theme: Windows draws the caption, so it follows the "apps use light theme" choice
// only when each top-level window asks for the immersive dark mode itself.

#include <windows.h>

#include <optional>

namespace senvix::win32 {

enum class TitleBarTheme { SystemDefault, Dark, Light };

// The DWORD "AppsUseLightTheme" of the current user; nothing when absent or of another type.
std::optional<DWORD> readAppsUseLightTheme();

// 0 means dark apps; any other value light; no value leaves the window alone.
TitleBarTheme titleBarThemeFor(std::optional<DWORD> appsUseLightTheme);

// Switches the window's immersive dark-mode attribute; false when the system refused it.
using DarkModeSetter = bool (*)(HWND window, bool dark);
bool setImmersiveDarkMode(HWND window, bool dark);

// Reads the setting and applies it to `window`; returns what was applied.
TitleBarTheme applyTitleBarTheme(HWND window, DarkModeSetter setter = setImmersiveDarkMode);

// Windows' signals that the colour or theme setting changed.
bool isThemeChangeMessage(UINT message, WPARAM wParam, LPARAM lParam);

// The native event filter's work for one message: a top-level window that is about to be
// shown gets the theme, and again whenever the theme changes. Returns true when it applied
// the theme; the message is never consumed.
bool handleTitleBarMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                           DarkModeSetter setter = setImmersiveDarkMode);

}  // namespace senvix::win32
