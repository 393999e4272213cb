#include "window/win32/memo_menu.h"

namespace window::win32 {

// The words of the system's own text box menu, in the desktop's language: user32 keeps
// that menu as a resource, named EDITMENU under Wine and numbered 1 on Windows, with the
// messages the items send as their commands. Where it cannot be read, the product's
// language stands in.
std::wstring EditMenuText(UINT command) {
  static const HMENU systemMenu = [] {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    HMENU menu = LoadMenuW(user32, L"EDITMENU");
    if (menu == nullptr) menu = LoadMenuW(user32, MAKEINTRESOURCEW(1));
    return menu != nullptr ? GetSubMenu(menu, 0) : nullptr;
  }();
  wchar_t text[128] = {};
  if (systemMenu != nullptr) {
    // The system menu's undo item is EM_UNDO under Wine and WM_UNDO on Windows.
    const UINT asked =
        command == WM_UNDO && GetMenuStringW(systemMenu, WM_UNDO, text, 128, MF_BYCOMMAND) == 0 ? EM_UNDO : command;
    if (GetMenuStringW(systemMenu, asked, text, 128, MF_BYCOMMAND) > 0) return text;
  }
  switch (command) {
    case WM_UNDO: return L"&Desfazer";
    case WM_CUT: return L"Recor&tar";
    case WM_COPY: return L"&Copiar";
    case WM_PASTE: return L"C&olar";
    case WM_CLEAR: return L"&Excluir";
    default: return L"Selecionar &tudo";
  }
}

}  // namespace window::win32
