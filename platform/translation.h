#pragma once

#include <string>

// The program's own texts in the user's language, from a message catalogue of the GNU
// gettext kind (a translator edits its `.po`; the build compiles it).
namespace platform {

// Chooses the language of `domain`'s texts from the user's settings: on Linux LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG, as every program does through the system's gettext, the
// catalogue looked for beside the program (its folder's ../share/locale); on Windows the
// user's interface language, the catalogue carried in the program itself. Texts are
// UTF-8.
void UseTheUsersLanguage(const char* domain);

// `english` in the user's language, or as it is when the catalogue has no translation.
const char* Translated(const char* english);

// Marks `english` as one of the catalogue's texts without translating it here: for a text
// that is both shown as it is (the form's own) and looked up (gettext's gettext_noop).
constexpr const char* TranslatableText(const char* english) { return english; }

}  // namespace platform
