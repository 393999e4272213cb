/*
 * Answers a window's accessibility query so that clients meet it as a text box with a given name.
 * AnswerAccessibilityQuery wraps the system's standard client object in a MemoAccessible, which
 * answers role, value, state and name for the box itself and forwards the remaining accessibility
 * calls to the standard object. Text and read-only state are read from the window at the time of
 * each call, while the name is fixed at construction. Reference counting governs the wrapper's
 * life, and the wrapper in turn holds the standard object until it is destroyed.
 */
#include "window/win32/memo_accessible.h"

#include <oleacc.h>

#include <atomic>
#include <string>
#include <utility>

// COM interfaces are released through Release, never deleted through the interface.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace window::win32 {

namespace {

// CHILDID_SELF means the object itself rather than an element inside it; a variant of another type
// counts as not self.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

bool IsReadOnly(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & ES_READONLY) != 0; }

std::wstring WindowText(HWND window) {
  // The reported length can exceed the real one, so the string is cut afterwards to the count
  // actually copied. The extra character is room for the terminating null; an empty window gives a
  // buffer of one and then an empty string.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The system's client object with the role, name, value and state of an edit box.
class MemoAccessible final : public IAccessible {
 public:
  // Takes over the caller's reference to `standard`: there is no AddRef here, and the destructor
  // releases it.
  MemoAccessible(HWND memo, std::wstring name, IAccessible* standard)
      : memo_(memo), name_(std::move(name)), standard_(standard) {}
  MemoAccessible(const MemoAccessible&) = delete;
  MemoAccessible& operator=(const MemoAccessible&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    // IAccessible derives from IDispatch, and that from IUnknown, so one pointer serves all three.
    // The reference added here belongs to the caller.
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
    // The new count is kept in a local because the member no longer exists after the delete. As
    // the decrement is atomic, only one of several threads releasing at once can see zero.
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
    if (!IsSelf(child)) return standard_->get_accRole(child, role);
    role->vt = VT_I4;
    role->lVal = ROLE_SYSTEM_TEXT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (!IsSelf(child)) return E_INVALIDARG;
    const std::wstring text = WindowText(memo_);
    *value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // Empty text still yields a valid BSTR of length zero, so null here means only that the
    // allocation failed. The caller frees the string.
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  // Windows sets an edit box's text through its value; not while the box is read-only.
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    if (!IsSelf(child)) return E_INVALIDARG;
    if (IsReadOnly(memo_)) return E_ACCESSDENIED;
    // A null BSTR is by convention the same as an empty string, so it clears the box.
    SetWindowTextW(memo_, value != nullptr ? value : L"");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    const HRESULT result = standard_->get_accState(child, state);
    // Only the read-only bit is replaced, cleared first and then set from the window's style; the
    // other bits, such as focus, stay as the standard object gave them. A writable box reported as
    // focusable and read-only comes out as just focusable. The type check guards the access to
    // `lVal`.
    if (SUCCEEDED(result) && IsSelf(child) && state->vt == VT_I4) {
      state->lVal &= ~STATE_SYSTEM_READONLY;
      if (IsReadOnly(memo_)) state->lVal |= STATE_SYSTEM_READONLY;
    }
    return result;
  }
  // No name is S_FALSE with none, as for a system box without a label.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!IsSelf(child)) return standard_->get_accName(child, name);
    if (name_.empty()) {
      *name = nullptr;
      return S_FALSE;
    }
    *name = SysAllocStringLen(name_.data(), static_cast<UINT>(name_.size()));
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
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
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override {
    return standard_->get_accKeyboardShortcut(child, text);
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
  // Private, so that only Release can end the object: it cannot live on the stack or be deleted
  // from outside.
  ~MemoAccessible() { standard_->Release(); }

  // Not owned: a client may keep its reference to this object for longer than the window exists.
  HWND memo_;
  std::wstring name_;
  IAccessible* standard_;
  // Starts at one, the creator's own reference, which AnswerAccessibilityQuery gives back.
  std::atomic<ULONG> references_{1};
};

}  // namespace

LRESULT AnswerAccessibilityQuery(HWND memo, const std::wstring& name, WPARAM flags, LPARAM objectId) {
  // The object id is a signed 32-bit value. OBJID_CLIENT is -4, which may arrive in a 64-bit
  // parameter as 0x00000000FFFFFFFC; the cast drops the upper half, so it still compares equal.
  // Other ids get the default answer.
  if (static_cast<LONG>(objectId) != OBJID_CLIENT) return DefWindowProcW(memo, WM_GETOBJECT, flags, objectId);
  IAccessible* standard = nullptr;
  if (FAILED(
          CreateStdAccessibleObject(memo, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&standard)))) {
    // Without a standard object there is nothing to forward to, so the window answers as any other
    // would; a MemoAccessible is therefore built only around an object that was created.
    return DefWindowProcW(memo, WM_GETOBJECT, flags, objectId);
  }
  auto* accessible = new MemoAccessible(memo, name, standard);
  // The result encodes the object for the client and must be returned from the message unchanged.
  // The call takes whatever references it needs, so the creator's is dropped next; if it failed,
  // that release destroys the wrapper and the standard object with it, and the error code is
  // returned.
  const LRESULT result = LresultFromObject(__uuidof(IAccessible), flags, accessible);
  accessible->Release();
  return result;
}

}  // namespace window::win32
