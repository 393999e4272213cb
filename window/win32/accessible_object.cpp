#include "window/win32/accessible_object.h"

#include <oleacc.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

// COM interfaces are released through Release, never deleted through the interface.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace window::win32 {

namespace {

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

bool IsReadOnly(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & ES_READONLY) != 0; }

HRESULT Answer(const std::wstring& text, BSTR* answer) {
  *answer = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *answer != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The box's whole text, copied once, straight into the answer.
HRESULT WholeText(HWND box, LRESULT length, BSTR* value) {
  BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(length));
  if (text == nullptr) return E_OUTOFMEMORY;
  const LRESULT copied = SendMessageW(box, WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(text));
  if (copied == length) {
    *value = text;
    return S_OK;
  }
  // The text changed in between: what came is the answer.
  const HRESULT result =
      Answer(std::wstring(text, static_cast<std::size_t>(std::clamp<LRESULT>(copied, 0, length))), value);
  SysFreeString(text);
  return result;
}

// The line the caret is on (where a selection starts), asked as any program asks a box.
HRESULT CaretLine(HWND box, BSTR* value) {
  const LRESULT line = SendMessageW(box, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0);
  const LRESULT start = SendMessageW(box, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
  const LRESULT length =
      std::clamp<LRESULT>(SendMessageW(box, EM_LINELENGTH, static_cast<WPARAM>(start), 0), 0, 0xFFFF);
  std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1, L'\0');
  *reinterpret_cast<WORD*>(text.data()) = static_cast<WORD>(length);
  const LRESULT copied =
      SendMessageW(box, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text.data()));
  return Answer(std::wstring(text.data(), static_cast<std::size_t>(std::clamp<LRESULT>(copied, 0, length))), value);
}

// The system's client object for the control, told the facts it would not know.
class ControlAccessible final : public IAccessible {
 public:
  ControlAccessible(HWND control, AccessibleFacts facts, IAccessible* standard)
      : control_(control), facts_(std::move(facts)), standard_(standard) {}
  ControlAccessible(const ControlAccessible&) = delete;
  ControlAccessible& operator=(const ControlAccessible&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch) || IsEqualIID(id, __uuidof(IAccessible))) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: screen readers call the methods directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return standard_->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override {
    return standard_->GetIDsOfNames(id, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT* wrongArgument) override {
    return standard_->Invoke(member, id, locale, flags, parameters, result, exception, wrongArgument);
  }

  // What makes it an edit box.
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!IsSelf(child) || !facts_.editableText) return standard_->get_accRole(child, role);
    role->vt = VT_I4;
    role->lVal = ROLE_SYSTEM_TEXT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (!IsSelf(child) || !facts_.editableText) return standard_->get_accValue(child, value);
    const LRESULT length = SendMessageW(control_, WM_GETTEXTLENGTH, 0, 0);
    return length <= WholeTextValueLimit ? WholeText(control_, length, value) : CaretLine(control_, value);
  }
  // Windows sets an edit box's text through its value; not while the box is read-only.
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    if (!IsSelf(child) || !facts_.editableText) return standard_->put_accValue(child, value);
    if (IsReadOnly(control_)) return E_ACCESSDENIED;
    SetWindowTextW(control_, value != nullptr ? value : L"");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    const HRESULT result = standard_->get_accState(child, state);
    if (SUCCEEDED(result) && IsSelf(child) && facts_.editableText && state->vt == VT_I4) {
      state->lVal &= ~STATE_SYSTEM_READONLY;
      if (IsReadOnly(control_)) state->lVal |= STATE_SYSTEM_READONLY;
    }
    return result;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!IsSelf(child) || facts_.name.empty()) return standard_->get_accName(child, name);
    return Answer(facts_.name, name);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override {
    if (!IsSelf(child) || facts_.keyboardShortcut.empty()) return standard_->get_accKeyboardShortcut(child, text);
    return Answer(facts_.keyboardShortcut, text);
  }

  // The rest as for any window.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return standard_->get_accChildCount(count); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return standard_->get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    return standard_->get_accDescription(child, text);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override {
    return standard_->get_accHelp(child, text);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return standard_->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* text) override {
    return standard_->get_accDefaultAction(child, text);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return standard_->accSelect(flags, child); }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    return standard_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
    return standard_->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return standard_->accDoDefaultAction(child); }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return standard_->put_accName(child, name);
  }

 private:
  ~ControlAccessible() { standard_->Release(); }

  HWND control_;
  AccessibleFacts facts_;
  IAccessible* standard_;
  std::atomic<ULONG> references_{1};
};

}  // namespace

LRESULT AnswerAccessibilityQuery(HWND control, WPARAM flags, LPARAM objectId, const AccessibleFacts& facts) {
  if (static_cast<LONG>(objectId) != OBJID_CLIENT) return DefWindowProcW(control, WM_GETOBJECT, flags, objectId);
  IAccessible* standard = nullptr;
  if (FAILED(CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                       reinterpret_cast<void**>(&standard)))) {
    return DefWindowProcW(control, WM_GETOBJECT, flags, objectId);
  }
  auto* accessible = new ControlAccessible(control, facts, standard);
  const LRESULT result = LresultFromObject(__uuidof(IAccessible), flags, accessible);
  accessible->Release();
  return result;
}

}  // namespace window::win32
