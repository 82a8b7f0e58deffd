// SPDX-License-Identifier: MIT
// How the Win32 window and its controls are known: the window's class and title, and each
// child control's ID. The window procedure routes by these; tests find the controls by them.
#pragma once

namespace win32ui {

inline constexpr wchar_t kMainWindowClass[] = L"TForm1";
inline constexpr wchar_t kMainWindowTitle[] = L"Form1";

// The notice beside the main window: a window of its own with a short caption, its text inside.
inline constexpr wchar_t kNoticeWindowClass[] = L"TNotice";
inline constexpr wchar_t kNoticeCaption[] = L"Notice";
inline constexpr int kNoticeTextId = 200;

inline constexpr int kUpdateButtonId = 100;
inline constexpr int kDetectPanelId = 101;
inline constexpr int kDetectLabelId = 102;
inline constexpr int kDeviceScrollId = 103;
inline constexpr int kLightImageId = 104;
inline constexpr int kBlurbMemoId = 105;
// The device button at list position p has ID kFirstDeviceButtonId + p.
inline constexpr int kFirstDeviceButtonId = 1000;

} // namespace win32ui
