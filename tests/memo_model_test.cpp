// Memo1's text on Windows: rows as the box wraps them, the view, the caret, editing.
#include "window/memo_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace window {
namespace {

using Move = MemoModel::Move;

// Every character ten pixels wide, rows of ten characters, tab stops every four, three
// rows in view.
MemoModel Memo(std::u16string_view text) {
  MemoModel memo;
  memo.SetMeasures([](char16_t) { return 10; }, 40, 100, 3);
  memo.SetText(text);
  return memo;
}

// The rows in view, as the box shows them.
std::vector<std::u16string> Shown(const MemoModel& memo) {
  std::vector<std::u16string> rows;
  for (const MemoModel::ShownRow& row : memo.ShownRows())
    rows.push_back(memo.Text().substr(row.start, row.end - row.start));
  return rows;
}

TEST(MemoModelTest, KeepsLineBreaksAsCrLfAndCountsLines) {
  const MemoModel memo = Memo(u"a\nb\r\nc\rd");
  EXPECT_EQ(memo.Text(), u"a\r\nb\r\nc\r\nd");
  EXPECT_EQ(memo.LineCount(), 4u);
  EXPECT_EQ(Memo(u"").LineCount(), 1u);
  EXPECT_EQ(Memo(u"a\r\n").LineCount(), 2u);
}

struct WrapCase {
  const char* label;
  std::u16string line;
  std::vector<std::u16string> rows;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.label; }

class MemoWrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(MemoWrapTest, WrapsAsTheSystemsBoxDoes) {
  MemoModel memo;
  memo.SetMeasures([](char16_t) { return 10; }, 40, 100, 10);
  memo.SetText(GetParam().line);
  EXPECT_EQ(Shown(memo), GetParam().rows);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lines, MemoWrapTest,
    ::testing::Values(
        WrapCase{"Fits", u"0123456789", {u"0123456789"}},
        WrapCase{"AfterTheLastSpaceThatFits", u"abc defg hijkl", {u"abc defg ", u"hijkl"}},
        WrapCase{"ALongWordIsCut", u"abcdefghijklmnop", {u"abcdefghij", u"klmnop"}},
        WrapCase{"SpacesHangPastTheEdge", u"abcdefghij   k", {u"abcdefghij   ", u"k"}},
        WrapCase{"TabsMoveToTheirStops", u"a\tb\tc\td", {u"a\tb\tc", u"\td"}},
        WrapCase{"EmptyLine", u"", {u""}},
        WrapCase{"EachLineOnItsOwn", u"ab\r\n\r\ncd", {u"ab", u"", u"cd"}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.label); });
// clang-format on

TEST(MemoModelTest, ShowsTheRowsFromTheTopAndScrollsByRows) {
  MemoModel memo = Memo(u"one\r\ntwo three four five six\r\nseven\r\neight");
  EXPECT_EQ(Shown(memo), (std::vector<std::u16string>{u"one", u"two three ", u"four five "}));
  memo.ScrollRows(2);
  EXPECT_EQ(Shown(memo), (std::vector<std::u16string>{u"four five ", u"six", u"seven"}));
  memo.ScrollRows(100);
  EXPECT_EQ(Shown(memo), (std::vector<std::u16string>{u"eight"}));
  memo.ScrollRows(-1);
  EXPECT_EQ(Shown(memo), (std::vector<std::u16string>{u"seven", u"eight"}));
  memo.ScrollRows(-100);
  EXPECT_EQ(memo.Top(), (MemoModel::RowPlace{0, 0}));
}

// The list of a national register: taken at once, its end put in view at once.
TEST(MemoModelTest, AHugeListShowsItsEndWithoutLayingOutTheRest) {
  std::u16string text;
  for (int i = 0; i < 300'000; ++i) text += u"00001 -> CRM: 1   Nome: Ana\r\n";
  text += u"last";
  MemoModel memo = Memo(text);
  memo.Select(memo.Text().size(), memo.Text().size());
  memo.ScrollToCaret();
  EXPECT_EQ(memo.LineCount(), 300'001u);
  EXPECT_EQ(Shown(memo).back(), u"last");
  EXPECT_EQ(memo.CaretPoint(), (std::pair<long, int>{2, 40}));
}

TEST(MemoModelTest, TheCaretMovesByCharactersRowsAndLines) {
  MemoModel memo = Memo(u"ab\r\ncd efgh ijkl\r\nz");
  memo.MoveCaret(Move::Right, false);
  memo.MoveCaret(Move::Right, false);
  EXPECT_EQ(memo.Caret(), 2u);
  memo.MoveCaret(Move::Right, false);  // over the whole CR LF
  EXPECT_EQ(memo.Caret(), 4u);
  memo.MoveCaret(Move::Left, false);
  EXPECT_EQ(memo.Caret(), 2u);
  memo.MoveCaret(Move::Down, false);  // keeps the column: x 20 on "cd efgh "
  EXPECT_EQ(memo.Caret(), 6u);
  memo.MoveCaret(Move::Down, false);  // the wrapped row "ijkl"
  EXPECT_EQ(memo.Caret(), 14u);
  memo.MoveCaret(Move::Down, false);  // "z" is shorter: its end
  EXPECT_EQ(memo.Caret(), 19u);
  memo.MoveCaret(Move::Up, false);  // the column is remembered
  EXPECT_EQ(memo.Caret(), 14u);
  memo.MoveCaret(Move::RowStart, false);
  EXPECT_EQ(memo.Caret(), 12u);
  memo.MoveCaret(Move::Up, false);
  memo.MoveCaret(Move::RowEnd, false);  // past the space the row wrapped after, still on the row
  EXPECT_EQ(memo.Caret(), 12u);
  const auto [rowEnd, x] = memo.CaretPoint();
  EXPECT_EQ(x, 80);
  memo.MoveCaret(Move::RowStart, false);
  EXPECT_EQ(memo.Caret(), 4u);
  EXPECT_EQ(memo.CaretPoint(), (std::pair<long, int>{rowEnd, 0}));
  memo.MoveCaret(Move::RowEnd, false);
  memo.MoveCaret(Move::TextEnd, true);
  EXPECT_EQ(memo.SelectedText(), u"ijkl\r\nz");
  memo.MoveCaret(Move::TextStart, false);
  EXPECT_EQ(memo.Caret(), 0u);
  EXPECT_EQ(memo.SelectedText(), u"");
}

TEST(MemoModelTest, TypingReplacesTheSelectionAndEnterStartsALine) {
  MemoModel memo = Memo(u"abc\r\ndef");
  memo.Select(1, 6);
  memo.ReplaceSelection(u"X");
  EXPECT_EQ(memo.Text(), u"aXef");
  EXPECT_EQ(memo.LineCount(), 1u);
  memo.ReplaceSelection(u"\r\n");
  EXPECT_EQ(memo.Text(), u"aX\r\nef");
  EXPECT_EQ(memo.LineCount(), 2u);
  EXPECT_EQ(memo.Caret(), 4u);
  memo.ReplaceSelection(u"1\n2\n");  // pasted with bare line feeds
  EXPECT_EQ(memo.Text(), u"aX\r\n1\r\n2\r\nef");
  EXPECT_EQ(memo.LineCount(), 4u);
  memo.MoveCaret(Move::Down, false);  // on the last row: nowhere to go
  EXPECT_EQ(memo.Caret(), 10u);
}

TEST(MemoModelTest, BackspaceAndDeleteTakeALineBreakWhole) {
  MemoModel memo = Memo(u"ab\r\ncd\r\nef");
  memo.Select(4, 4);
  memo.DeleteBackward();
  EXPECT_EQ(memo.Text(), u"abcd\r\nef");
  EXPECT_EQ(memo.Caret(), 2u);
  memo.Select(4, 4);
  memo.DeleteForward();
  EXPECT_EQ(memo.Text(), u"abcdef");
  EXPECT_EQ(memo.LineCount(), 1u);
  memo.SelectAll();
  memo.DeleteForward();
  EXPECT_EQ(memo.Text(), u"");
  memo.DeleteBackward();
  EXPECT_EQ(memo.Text(), u"");
}

TEST(MemoModelTest, LinesStayRightAfterEditsAnywhere) {
  MemoModel memo = Memo(u"1\r\n22\r\n333\r\n4444");
  memo.Select(4, 9);  // from inside "22" to inside "333"
  memo.ReplaceSelection(u"x\r\ny\r\nz");
  EXPECT_EQ(memo.Text(), u"1\r\n2x\r\ny\r\nz3\r\n4444");
  memo.SelectAll();
  memo.MoveCaret(Move::TextEnd, false);
  memo.ScrollToCaret();
  EXPECT_EQ(Shown(memo), (std::vector<std::u16string>{u"y", u"z3", u"4444"}));
  EXPECT_EQ(memo.LineCount(), 5u);
}

TEST(MemoModelTest, NoOffsetFallsInsideALineBreak) {
  MemoModel memo = Memo(u"ab\r\ncd");
  memo.Select(3, 3);
  EXPECT_EQ(memo.Caret(), 2u);
  memo.Select(0, 100);
  EXPECT_EQ(memo.Caret(), 6u);
}

TEST(MemoModelTest, ClicksFindTheNearestPlace) {
  MemoModel memo = Memo(u"abcdefgh ijk\r\nxy");
  EXPECT_EQ(memo.OffsetAt(0, 0), 0u);
  EXPECT_EQ(memo.OffsetAt(0, 14), 1u);   // nearer the end of "a"
  EXPECT_EQ(memo.OffsetAt(0, 500), 9u);  // past the row: after the space it wrapped after
  EXPECT_EQ(memo.OffsetAt(1, 500), 12u);
  EXPECT_EQ(memo.OffsetAt(2, 11), 15u);
  EXPECT_EQ(memo.OffsetAt(9, 0), 14u);  // below the text: its last row
  EXPECT_EQ(memo.XOf(14, 16), 20);
  memo.PlaceCaretAt(0, 500, false);  // the caret stays at the end of the row clicked
  EXPECT_EQ(memo.Caret(), 9u);
  EXPECT_EQ(memo.CaretPoint(), (std::pair<long, int>{0, 90}));
  memo.PlaceCaretAt(1, 0, true);
  EXPECT_EQ(memo.SelectedText(), u"");
  EXPECT_EQ(memo.CaretPoint(), (std::pair<long, int>{1, 0}));
}

TEST(MemoModelTest, TheCaretPointIsCountedFromTheTop) {
  MemoModel memo = Memo(u"a\r\nb\r\nc\r\nd\r\ne");
  memo.Select(9, 9);                      // "d"
  EXPECT_GE(memo.CaretPoint().first, 3);  // below the view
  memo.ScrollToCaret();
  EXPECT_EQ(memo.CaretPoint(), (std::pair<long, int>{2, 0}));
  memo.Select(0, 0);
  EXPECT_EQ(memo.CaretPoint().first, -1);
  memo.MoveCaret(Move::PageDown, false);
  EXPECT_EQ(memo.Caret(), 9u);
}

// A page is the rows in view (three here): the caret goes that far in its column, and the
// view follows it only as far as it must, so after a page down from the top the caret
// stands on the view's last row, as in the system's box.
TEST(MemoModelTest, PageKeysMoveTheCaretByTheRowsInView) {
  MemoModel memo = Memo(u"l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7");
  memo.Select(1, 1);
  memo.MoveCaret(Move::PageDown, false);
  EXPECT_EQ(memo.Caret(), 13u);  // "l3", after its "l"
  EXPECT_EQ(memo.FirstVisibleLine(), 1u);
  EXPECT_EQ(memo.CaretPoint(), (std::pair<long, int>{2, 10}));
  memo.MoveCaret(Move::PageDown, true);
  EXPECT_EQ(memo.Caret(), 25u);  // "l6"
  EXPECT_EQ(memo.SelectionStart(), 13u);
  EXPECT_EQ(memo.FirstVisibleLine(), 4u);
  memo.MoveCaret(Move::PageDown, false);
  EXPECT_EQ(memo.Caret(), 29u);  // no page below: the last row, in the same column
  memo.MoveCaret(Move::PageUp, false);
  EXPECT_EQ(memo.Caret(), 17u);  // "l4": the view's top row now
  EXPECT_EQ(memo.FirstVisibleLine(), 4u);
  memo.MoveCaret(Move::PageUp, false);
  EXPECT_EQ(memo.Caret(), 5u);  // "l1"
  EXPECT_EQ(memo.FirstVisibleLine(), 1u);
  memo.MoveCaret(Move::PageUp, false);
  EXPECT_EQ(memo.Caret(), 1u);
  EXPECT_EQ(memo.FirstVisibleLine(), 0u);
}

struct WordClickCase {
  const char* label;
  std::size_t at;
  std::u16string selected;
};

void PrintTo(const WordClickCase& c, std::ostream* os) { *os << c.label; }

class MemoDoubleClickTest : public ::testing::TestWithParam<WordClickCase> {};

// "ab cd\r\n  ef\tgh": words start at 0, 3, 9 and 12; the rows are the lines.
TEST_P(MemoDoubleClickTest, SelectsTheWordWithTheSpacesAfterIt) {
  MemoModel memo = Memo(u"ab cd\r\n  ef\tgh");
  memo.SelectWordAt(GetParam().at);
  EXPECT_EQ(memo.SelectedText(), GetParam().selected);
  EXPECT_EQ(memo.Caret(), memo.SelectionEnd());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Words, MemoDoubleClickTest,
    ::testing::Values(
        WordClickCase{"InsideAWord", 1, u"ab "},
        WordClickCase{"InsideTheLastWordOfALine", 4, u"cd"},
        WordClickCase{"AtAWordsStartTheWordBefore", 3, u"ab "},
        WordClickCase{"OnTheSpacesBeforeAWord", 8, u"  "},
        WordClickCase{"InsideAWordBeforeATab", 10, u"ef\t"},
        WordClickCase{"AtTheTextsStart", 0, u"ab "},
        WordClickCase{"AtALinesStart", 7, u"cd\r\n"},
        WordClickCase{"AtTheTextsEnd", 14, u"gh"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.label); });
// clang-format on

// A word cut where its line wraps: a double click in its first row ends with that row, one
// in the next row starts where the word starts, in the row before.
TEST(MemoModelTest, ADoubleClickOnAWrappedWordEndsWithTheRowClicked) {
  MemoModel memo = Memo(u"abcdefghijklm no");
  memo.SelectWordAt(3);
  EXPECT_EQ(memo.SelectedText(), u"abcdefghij");
  memo.SelectWordAt(11);
  EXPECT_EQ(memo.SelectedText(), u"abcdefghijklm ");
}

struct WordMoveCase {
  const char* label;
  std::size_t from;
  Move move;
  std::size_t to;
};

void PrintTo(const WordMoveCase& c, std::ostream* os) { *os << c.label; }

class MemoWordMoveTest : public ::testing::TestWithParam<WordMoveCase> {};

// "ab cd\r\n  ef\tgh": words start at 0, 3, 9 and 12.
TEST_P(MemoWordMoveTest, CtrlWithAnArrowGoesByWords) {
  MemoModel memo = Memo(u"ab cd\r\n  ef\tgh");
  memo.Select(GetParam().from, GetParam().from);
  memo.MoveCaret(GetParam().move, false);
  EXPECT_EQ(memo.Caret(), GetParam().to);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Words, MemoWordMoveTest,
    ::testing::Values(
        WordMoveCase{"RightFromAWordsStartToTheNext", 0, Move::WordRight, 3},
        WordMoveCase{"RightFromInsideAWord", 1, Move::WordRight, 3},
        WordMoveCase{"RightStopsAtTheLinesEnd", 3, Move::WordRight, 5},
        WordMoveCase{"RightFromTheLinesEndToTheNextLine", 5, Move::WordRight, 7},
        WordMoveCase{"RightOverATab", 9, Move::WordRight, 12},
        WordMoveCase{"RightAtTheTextsEndStays", 14, Move::WordRight, 14},
        WordMoveCase{"LeftFromInsideAWordToItsStart", 4, Move::WordLeft, 3},
        WordMoveCase{"LeftFromAWordsStartToThePrevious", 3, Move::WordLeft, 0},
        WordMoveCase{"LeftOverLeadingSpacesToTheLineStart", 9, Move::WordLeft, 7},
        WordMoveCase{"LeftFromTheLineStartToThePreviousLinesEnd", 7, Move::WordLeft, 5},
        WordMoveCase{"LeftAtTheTextsStartStays", 0, Move::WordLeft, 0}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.label); });
// clang-format on

// Ctrl with Backspace takes what Ctrl with Left passes over; Ctrl with Delete takes the
// rest of the row, with the space a wrapped row ends with, as in the system's box.
TEST(MemoModelTest, CtrlBackspaceTakesAWordAndCtrlDeleteTheRestOfTheRow) {
  MemoModel memo = Memo(u"Nome: Ana\r\nnext");
  memo.Select(9, 9);
  memo.DeleteWordBackward();
  EXPECT_EQ(memo.Text(), u"Nome: \r\nnext");
  EXPECT_EQ(memo.Caret(), 6u);
  memo.Select(2, 2);
  memo.DeleteToRowEnd();
  EXPECT_EQ(memo.Text(), u"No\r\nnext");
  memo.DeleteToRowEnd();  // at the row's end there is nothing left to take
  EXPECT_EQ(memo.Text(), u"No\r\nnext");
  memo.Select(0, 1);  // a selection goes whole, as with Backspace
  memo.DeleteToRowEnd();
  EXPECT_EQ(memo.Text(), u"o\r\nnext");
  memo.Select(3, 3);  // at a line's start, back over the line break
  memo.DeleteWordBackward();
  EXPECT_EQ(memo.Text(), u"onext");
  memo.SetText(u"abcdefgh ijk");
  memo.Select(4, 4);
  memo.DeleteToRowEnd();
  EXPECT_EQ(memo.Text(), u"abcdijk");
}

TEST(MemoModelTest, UndoTakesBackTheTypingAsOneAndUndoingAgainRedoesIt) {
  MemoModel memo = Memo(u"Ana");
  EXPECT_FALSE(memo.CanUndo());
  memo.Select(3, 3);
  for (const char16_t c : std::u16string_view(u" Silva")) memo.ReplaceSelection(std::u16string_view(&c, 1));
  EXPECT_EQ(memo.Text(), u"Ana Silva");
  ASSERT_TRUE(memo.CanUndo());
  EXPECT_TRUE(memo.Undo());
  EXPECT_EQ(memo.Text(), u"Ana");
  EXPECT_TRUE(memo.Undo());
  EXPECT_EQ(memo.Text(), u"Ana Silva");
  EXPECT_EQ(memo.SelectedText(), u" Silva");  // what came back is selected
}

TEST(MemoModelTest, UndoBringsBackWhatBackspacesAndASelectionsReplacementRemoved) {
  MemoModel memo = Memo(u"abc\r\ndef");
  memo.Select(8, 8);
  memo.DeleteBackward();
  memo.DeleteBackward();
  memo.DeleteBackward();
  memo.DeleteBackward();  // the line break too
  EXPECT_EQ(memo.Text(), u"abc");
  memo.Undo();
  EXPECT_EQ(memo.Text(), u"abc\r\ndef");
  EXPECT_EQ(memo.LineCount(), 2u);
  memo.Select(1, 7);
  memo.ReplaceSelection(u"X");
  EXPECT_EQ(memo.Text(), u"aXf");
  memo.Undo();
  EXPECT_EQ(memo.Text(), u"abc\r\ndef");
  EXPECT_EQ(memo.SelectedText(), u"bc\r\nde");
}

TEST(MemoModelTest, NewTextOrForgettingLeavesNothingToUndo) {
  MemoModel memo = Memo(u"a");
  memo.ReplaceSelection(u"b");
  memo.SetText(u"list");
  EXPECT_FALSE(memo.CanUndo());
  EXPECT_FALSE(memo.Undo());
  memo.ReplaceSelection(u"c");
  memo.ForgetUndo();
  EXPECT_FALSE(memo.CanUndo());
  EXPECT_EQ(memo.Text(), u"clist");
}

TEST(MemoModelTest, LinesAreFoundByOffsetAndTheirEndsLeaveOutTheLineBreak) {
  MemoModel memo = Memo(u"one two three four\r\n\r\nz");
  EXPECT_EQ(memo.LineOf(0), 0u);
  EXPECT_EQ(memo.LineOf(18), 0u);
  EXPECT_EQ(memo.LineOf(20), 1u);
  EXPECT_EQ(memo.LineOf(22), 2u);
  EXPECT_EQ(memo.LineStart(2), 22u);
  EXPECT_EQ(memo.LineEnd(0), 18u);  // a wrapped line is one line
  EXPECT_EQ(memo.LineEnd(1), 20u);
  EXPECT_EQ(memo.LineEnd(2), 23u);
  memo.ScrollRows(2);  // past the two rows of the first line
  EXPECT_EQ(memo.FirstVisibleLine(), 1u);
}

}  // namespace
}  // namespace window
