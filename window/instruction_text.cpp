/*
 * Joins a fixed list of Windows-1252 lines with LF, after building the one line that depends on a
 * build setting.
 */
#include "window/instruction_text.h"

#include <array>
#include <string_view>

#include "build_settings.h"

namespace window {

std::string InstructionText() {
  // Held in a named string because the array below keeps only views; a temporary would be gone
  // before the lines are joined.
  const std::string link = std::string("        ") + std::string(build_settings::CouncilSite) +
                           "/v2/sys-php/pesquisa-medicos/pesquisa-medicos1.php";
  // clang-format off
  const std::array<std::string_view, 19> lines = {
      "",
      "  INSTRU\xC7\xD5" "ES:",
      "",
      "  1) Acesse o link ",
      "",
      link,
      "",
      "  2) Acione a op\xE7\xE3o",
      "",
      "        \"Arquivo com a rela\xE7\xE3o de todos os m\xE9" "dicos inscritos\"",
      "",
      "        Ser\xE1 feito o download do arquivo MEDICOS.TXT contendo",
      "        todos os m\xE9" "dicos inscritos no CRM.",
      "",
      "   3)  Descompacte o arquivo baixado antes de us\xE1-lo na migra\xE7\xE3o",
      "        porque ele vem COMPACTADO.",
      "         ",
      "",
      "",
  };
  // clang-format on
  std::string text(lines.front());
  // Starts at 1, the first line being in the text already, so nineteen lines get eighteen
  // separators.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace window
