#include "instruction_text.h"

#include <QStringList>

#include "council_site.h"

namespace window {

QString InstructionText() {
  const QStringList lines = {
      QString(),
      QStringLiteral("  INSTRUÇÕES:"),
      QString(),
      QStringLiteral("  1) Acesse o link "),
      QString(),
      QStringLiteral("        ") + QStringLiteral(MIGRAR_COUNCIL_SITE) +
          QStringLiteral("/v2/sys-php/pesquisa-medicos/pesquisa-medicos1.php"),
      QString(),
      QStringLiteral("  2) Acione a opção"),
      QString(),
      QStringLiteral("        \"Arquivo com a relação de todos os médicos inscritos\""),
      QString(),
      QStringLiteral("        Será feito o download do arquivo MEDICOS.TXT contendo"),
      QStringLiteral("        todos os médicos inscritos no CRM."),
      QString(),
      QStringLiteral("   3)  Descompacte o arquivo baixado antes de usá-lo na migração"),
      QStringLiteral("        porque ele vem COMPACTADO."),
      QStringLiteral("         "),
      QString(),
      QString(),
  };
  return lines.join(QLatin1Char('\n'));
}

}  // namespace window
