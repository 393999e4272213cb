// The Windows window's preview of an update on a first load, when every doctor of the
// register is listed: from the call to the dialog shown with its list filled, and the
// whole dialog until it is gone (cancelled at once). Beside it, a bare list box filled
// the same way and one without data of its own (LBS_NODATA), which the dialog could
// have drawn itself. Prints seconds for each number of doctors.
// Usage: preview_win32_bench [DOCTORS...]   (default 45000 428634)
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "window/win32/dialogs.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

Clock::time_point shownAt;

LRESULT CALLBACK CancelAtOnce(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    wchar_t kind[32] = {};
    GetClassNameW(reinterpret_cast<HWND>(wParam), kind, 32);
    if (lstrcmpW(kind, L"#32770") == 0) {
      shownAt = Clock::now();
      PostMessageW(reinterpret_cast<HWND>(wParam), WM_COMMAND, IDCANCEL, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

window::win32::MessageBoxes::Preview FirstLoad(std::size_t doctors) {
  window::win32::MessageBoxes::Preview preview;
  preview.heading = L"Pr\u00e9via da atualiza\u00e7\u00e3o do DROVANTE: nada foi mudado ainda.";
  preview.counts = L"A tabela MEDICOS ficaria com " + std::to_wstring(doctors) + L" m\u00e9dicos.";
  preview.doctors.reserve(doctors);
  for (std::size_t i = 0; i < doctors; ++i) {
    preview.doctors.push_back(L"Inclu\u00eddo:  CRM " + std::to_wstring(10000 + i) + L"  Maria de Lourdes S. Pereira");
  }
  preview.question = L"Enter atualiza o DROVANTE; Esc cancela, sem mudar nada.";
  preview.update = L"&Atualizar o DROVANTE";
  preview.cancel = L"Cancelar";
  return preview;
}

double FillBareList(const std::vector<std::wstring>& doctors, bool withoutData) {
  const DWORD style =
      WS_POPUP | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | (withoutData ? LBS_NODATA | LBS_OWNERDRAWFIXED : 0);
  const HWND list = CreateWindowExW(0, L"LISTBOX", L"", style, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
  const Clock::time_point start = Clock::now();
  if (withoutData) {
    SendMessageW(list, LB_SETCOUNT, doctors.size(), 0);
  } else {
    std::size_t characters = 0;
    for (const std::wstring& doctor : doctors) characters += doctor.size() + 1;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_INITSTORAGE, doctors.size(), static_cast<LPARAM>(characters * sizeof(wchar_t)));
    for (const std::wstring& doctor : doctors) {
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(doctor.c_str()));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  }
  const double elapsed = Seconds(Clock::now() - start);
  DestroyWindow(list);
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::strtoull(argv[i], nullptr, 10));
  if (counts.empty()) counts = {45000, 428634};
  const HHOOK hook = SetWindowsHookExW(WH_CBT, &CancelAtOnce, nullptr, GetCurrentThreadId());
  std::printf("doctors  shown  whole dialog  bare list filled  bare list without data\n");
  for (const std::size_t count : counts) {
    const window::win32::MessageBoxes::Preview preview = FirstLoad(count);
    const Clock::time_point start = Clock::now();
    window::win32::MessageBoxes().ConfirmUpdate(nullptr, L"Pr\u00e9via", preview);
    const Clock::time_point end = Clock::now();
    std::printf("%zu  %.3f  %.3f  %.3f  %.4f\n", count, Seconds(shownAt - start), Seconds(end - start),
                FillBareList(preview.doctors, false), FillBareList(preview.doctors, true));
  }
  UnhookWindowsHookEx(hook);
  return 0;
}
