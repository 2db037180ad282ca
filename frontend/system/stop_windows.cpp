// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The stop signal on Windows: the console's control events, and for a program without a
// console the session's end, seen by a hidden top-level window of a thread of its own (a
// message-only window is not told). The bell is an auto-reset event.
#include <windows.h>

#include <atomic>
#include <thread>

#include "frontend/system/stop.h"

namespace frontend::system {
namespace {

std::atomic<void (*)()> g_onStop{nullptr};
std::atomic<HANDLE> g_bell{nullptr};

void Stop() {
  if (void (*onStop)() = g_onStop.load()) onStop();
}

// Windows ends the process once the handler returns for these: the game takes its leave first,
// and its exit ends this thread too.
[[noreturn]] void AwaitTheEnd() {
  for (;;) Sleep(INFINITE);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      Stop();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      Stop();
      AwaitTheEnd();
    default:
      return FALSE;
  }
}

LRESULT CALLBACK OnSessionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_QUERYENDSESSION) return TRUE;
  if (message == WM_ENDSESSION) {
    if (wParam == FALSE) return 0;  // the session goes on after all
    Stop();
    AwaitTheEnd();
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The hidden window and its message loop, for the life of the program.
void WatchSession() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = OnSessionMessage;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"blorp-session";
  if (!RegisterClassW(&windowClass)) return;
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
  if (!window) return;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
}

}  // namespace

void SetStopHandler(void (*onStop)()) {
  g_onStop = onStop;
  static const bool installed = [] {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    std::thread(WatchSession).detach();
    return true;
  }();
  (void)installed;
}

bool MakeStopBell() {
  static const HANDLE made = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  g_bell = made;
  return made != nullptr;
}

void RingStopBell() {
  if (HANDLE bell = g_bell) SetEvent(bell);
}

void WaitForStopBell() {
  if (HANDLE bell = g_bell) WaitForSingleObject(bell, INFINITE);
}

}  // namespace frontend::system
