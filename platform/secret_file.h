#pragma once

#include <cstddef>
#include <string>

#include "platform/secret.h"

namespace platform {

// The first line of a file that holds a secret (a password), read without reading more
// of the file than the line may hold.
struct SecretLine {
  enum class Outcome { Read, TooLong };
  Outcome outcome = Outcome::Read;
  // Without its line break (LF or CR LF), read straight into the secret's own memory;
  // empty when TooLong.
  Secret line;
  // Other users may read or change the file: the secret is not the user's alone. Told
  // on POSIX systems by the file's mode; false where the system cannot tell so simply.
  bool othersMayReadOrWrite = false;
  // What an editor may have put in the line besides the password, kept in `line` (a
  // password may hold them), so that a refused login can name them: UTF-8's byte-order
  // mark (EF BB BF) at its start, spaces or tabs at its end.
  bool startsWithByteOrderMark = false;
  bool endsWithBlanks = false;
};

// Reads the first line of the file at `path`, of at most `limit` bytes; a longer one is
// TooLong, and nothing past the limit is read. A pipe serves as well as a file. A file
// that cannot be opened or read raises FileError.
SecretLine ReadSecretLine(const std::string& path, std::size_t limit);

}  // namespace platform
