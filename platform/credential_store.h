#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/secret.h"

// The system's store of passwords, where a database password is remembered on this
// computer: the Secret Service on Linux (GNOME's keyring, KDE's wallet, KeePassXC...,
// reached through libsecret, loaded when first asked for so that a program without a
// desktop needs neither it nor a session bus), Credential Manager on Windows (a generic
// credential whose target is StoredPasswordName(database), the user name in it).
// Database and user names are in the file system's encoding (UTF-8 on Linux, the ANSI
// code page on Windows), as the command line and the settings give them; the user name
// must match as it was stored. A desktop whose keyring is locked may show its own unlock
// dialog; where none can be shown, the store holds nothing for the program.
namespace platform {

// Whether a store answers: on Linux libsecret loads and a Secret Service runs on the
// session bus; on Windows the logon session has a credential set.
bool CredentialStoreRuns();

// The password stored for `user` at `database`; nothing when none is stored, when the
// one stored is another user's, or when no store runs.
std::optional<Secret> StoredPassword(std::string_view database, std::string_view user);

// Remembers `password` for `user` at `database`, replacing the one stored for them (on
// Windows, one credential for each database: the one stored for another user too);
// false when no store runs or it refused.
bool StorePassword(std::string_view database, std::string_view user, const Secret& password);

// Forgets the password stored for `user` at `database` (a refused login): nothing
// happens when none is stored, when it is another user's, or when no store runs.
void ForgetStoredPassword(std::string_view database, std::string_view user);

// How the store names a database's password for a person who looks at it: "Migrar
// medicos: DATABASE" (the label on Linux, the credential's target on Windows).
std::string StoredPasswordName(std::string_view database);

}  // namespace platform
