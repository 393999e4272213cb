#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// Form1 as both faces draw it: its components, where they sit, what they say, their
// fonts and the order in which TAB visits them. Positions and sizes are pixels at 96
// dots per inch; the window's own size is its outer size, frame included. Components
// never move or grow when the window is resized. Texts are Windows-1252 bytes.
namespace window::layout {

struct Bounds {
  int left;
  int top;
  int width;
  int height;
};

// The desktop's dialog font, at the character heights in pixels of 8 and 10 points.
inline constexpr std::string_view FontFamily = "MS Sans Serif";
inline constexpr int SmallFont = 11;
inline constexpr int LargeFont = 13;

// How a component behaves, the same in both faces.
struct Behaviour {
  bool takesFocus = false;     // TAB and a click give it the focus
  bool defaultButton = false;  // Enter anywhere but in Memo1 presses it
  bool wraps = false;          // long lines wrap at its width; it has no scroll bars
};

// What a component is; each face draws each kind with a control of its toolkit's.
enum class Kind {
  Label,        // a line of text
  Edit,         // a box of one line that the user types into
  Button,       // a button that takes the focus
  SpeedButton,  // a button that never takes the focus, pressed with the mouse or its key
  Memo,         // a box of many lines
};

struct Component {
  std::string_view name;
  Kind kind;
  int id;  // its number among Form1's controls, distinct for each (a dialog item's ID on Windows)
  Bounds bounds;
  std::string_view caption;
  int fontHeight;
  Behaviour behaviour;
  // What a screen reader calls a component that neither its caption nor a label just
  // before it names; empty for the others.
  std::string_view accessibleName = {};
  // With Ctrl, the key that presses it wherever the focus is in Form1 ('O': Ctrl+O); 0 for none.
  char controlKey = 0;
};

// The main window: a sizeable frame with minimise and maximise buttons, in the colour of
// a button's face, placed on the screen.
// clang-format off
inline constexpr Bounds Form1Bounds{406, 124, 482, 457};
inline constexpr std::string_view Form1Caption = "  Migrar m\xE9" "dicos do CRM para o DROVANTE";
inline constexpr int Form1FontHeight = SmallFont;

// Names Edit1 for screen readers, as the line just before a box names it.
inline constexpr Component Label1{
    "Label1", Kind::Label, 101, {17, 16, 377, 16}, "Arquivo texto do Conselho Regional de Medicina a ser migrado",
    LargeFont, {}};
// The register's file name, typed or chosen; Enter in it starts a run as the button does.
inline constexpr Component Edit1{"Edit1", Kind::Edit, 102, {17, 40, 406, 24}, "", LargeFont, {.takesFocus = true}};
// Opens the file dialog; a small button with no caption that never takes the focus, and
// Ctrl+O presses it from the keyboard.
inline constexpr Component SpeedButton1{
    "SpeedButton1", Kind::SpeedButton, 103, {434, 40, 23, 22}, "", SmallFont, {}, "Procurar o arquivo", 'O'};
// Starts a run; Enter and Space press it.
inline constexpr Component BitBtn1{
    "BitBtn1", Kind::Button, 104, {17, 74, 440, 33}, "Migrar m\xE9" "dicos", LargeFont,
    {.takesFocus = true, .defaultButton = true}};
// The instructions, then the progress list: wraps, has no scroll bars and no length
// limit, can be edited; Enter starts a new line and TAB moves the focus on.
inline constexpr Component Memo1{
    "Memo1", Kind::Memo, 105, {17, 136, 440, 257}, "", SmallFont, {.takesFocus = true, .wraps = true},
    "Instru\xE7\xF5" "es e m\xE9" "dicos migrados"};
// clang-format on

// Every component, in the order a face makes them, which on Windows is also the order in
// which the system looks at them: those that take the focus in the order TAB moves it
// (the first holds it when the window opens), and Label1 just before Edit1, the box it names.
inline constexpr std::array<const Component*, 5> Components = {&BitBtn1, &Label1, &Edit1, &SpeedButton1, &Memo1};

// The order in which TAB moves the focus.
inline constexpr std::array<const Component*, 3> FocusOrder = {&BitBtn1, &Edit1, &Memo1};

// The button Enter presses.
inline constexpr const Component& DefaultButton = BitBtn1;

// Compared by name: the addresses of two components are not comparable at compile time
// in every build (the sanitizers' builds among them).
constexpr bool FocusOrderFollowsTheComponents() {
  std::size_t focused = 0;
  for (const Component* component : Components) {
    if (!component->behaviour.takesFocus) continue;
    if (focused == FocusOrder.size() || component->name != FocusOrder[focused]->name) return false;
    ++focused;
  }
  return focused == FocusOrder.size();
}

constexpr bool EachComponentIsOneOfItsKindAndNumber() {
  for (std::size_t i = 0; i < Components.size(); ++i) {
    const Component& component = *Components[i];
    if (component.behaviour.defaultButton != (component.name == DefaultButton.name)) return false;
    if (component.behaviour.takesFocus == (component.kind == Kind::SpeedButton || component.kind == Kind::Label))
      return false;
    for (std::size_t j = i + 1; j < Components.size(); ++j) {
      if (Components[j]->id == component.id || Components[j]->name == component.name) return false;
    }
  }
  return true;
}

constexpr bool Label1ComesJustBeforeEdit1() {
  for (std::size_t i = 0; i + 1 < Components.size(); ++i) {
    if (Components[i]->name == Label1.name) return Components[i + 1]->name == Edit1.name;
  }
  return false;
}

static_assert(FocusOrderFollowsTheComponents(),
              "FocusOrder is exactly the components that take the focus, in the order of Components");
static_assert(EachComponentIsOneOfItsKindAndNumber(),
              "names and numbers are distinct, DefaultButton is the one default button, and only labels and "
              "speed buttons never take the focus");
static_assert(Label1ComesJustBeforeEdit1(), "Label1 names Edit1 only when it comes just before it");

}  // namespace window::layout
