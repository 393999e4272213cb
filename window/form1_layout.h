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

struct Component {
  std::string_view name;
  Bounds bounds;
  std::string_view caption;
  int fontHeight;
  Behaviour behaviour;
};

// The main window: a sizeable frame with minimise and maximise buttons, in the colour of
// a button's face, placed on the screen.
// clang-format off
inline constexpr Bounds Form1Bounds{406, 124, 482, 457};
inline constexpr std::string_view Form1Caption = "  Migrar m\xE9" "dicos do CRM para o DROVANTE";
inline constexpr int Form1FontHeight = SmallFont;

inline constexpr Component Label1{
    "Label1", {17, 16, 377, 16}, "Arquivo texto do Conselho Regional de Medicina a ser migrado", LargeFont, {}};
// The register's file name, typed or chosen; Enter in it starts a run as the button does.
inline constexpr Component Edit1{"Edit1", {17, 40, 406, 24}, "", LargeFont, {.takesFocus = true}};
// Opens the file dialog; a small button with no caption that never takes the focus.
inline constexpr Component SpeedButton1{"SpeedButton1", {434, 40, 23, 22}, "", SmallFont, {}};
// Starts a run; Enter and Space press it.
inline constexpr Component BitBtn1{
    "BitBtn1", {17, 74, 440, 33}, "Migrar m\xE9" "dicos", LargeFont, {.takesFocus = true, .defaultButton = true}};
// The instructions, then the progress list: wraps, has no scroll bars and no length
// limit, can be edited; Enter starts a new line and TAB moves the focus on.
inline constexpr Component Memo1{"Memo1", {17, 136, 440, 257}, "", SmallFont, {.takesFocus = true, .wraps = true}};
// clang-format on

// Every component, in the order a face makes them: first those that take the focus, in
// the order TAB moves it (the first holds it when the window opens), then the others.
inline constexpr std::array<const Component*, 5> Components = {&BitBtn1, &Edit1, &Memo1, &Label1, &SpeedButton1};

// The order in which TAB moves the focus.
inline constexpr std::array<const Component*, 3> FocusOrder = {&BitBtn1, &Edit1, &Memo1};

// The button Enter presses.
inline constexpr const Component& DefaultButton = BitBtn1;

// Compared by name: the addresses of two components are not comparable at compile time
// in every build (the sanitizers' builds among them).
constexpr bool FocusOrderLeadsTheComponents() {
  for (std::size_t i = 0; i < Components.size(); ++i) {
    const Component& component = *Components[i];
    const bool inFocusOrder = i < FocusOrder.size();
    if (inFocusOrder && component.name != FocusOrder[i]->name) return false;
    if (component.behaviour.takesFocus != inFocusOrder) return false;
    if (component.behaviour.defaultButton != (component.name == DefaultButton.name)) return false;
  }
  return true;
}
static_assert(FocusOrderLeadsTheComponents(),
              "Components begins with FocusOrder, exactly the components that take the focus, and "
              "DefaultButton is the one default button");

}  // namespace window::layout
