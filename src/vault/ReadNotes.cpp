#include "vault/ReadNotes.h"

#include "vault/FailureNote.h"

namespace zered::ReadNotes {

namespace {

struct Words
{
    const char* one;
    const char* many;
};

// The list's rows as the note names them (the Templates tab's read is one of documents).
Words words(List list, bool french)
{
    switch (list) {
    case List::Folders:
        return french ? Words{"dossier", "dossiers"} : Words{"folder", "folders"};
    case List::Prompts:
        return Words{"prompt", "prompts"};
    case List::Documents:
    case List::Templates:
        break;
    }
    return Words{"document", "documents"};
}

} // namespace

QString shortReadHeading(bool french)
{
    return french ? QStringLiteral("La liste est incomplète")
                  : QStringLiteral("The list is incomplete");
}

QString shortReadReason(const ShortRead& shortRead, List list, bool french)
{
    const Words noun = words(list, french);
    const QString read = QString::number(shortRead.read);
    QString reason;
    if (shortRead.expected) {
        const QString expected = QString::number(*shortRead.expected);
        const QString one = QStringLiteral("Seul %1 de tes %2 %3 a pu être lu (le serveur "
                                           "renvoyait toujours le même).");
        const QString some = QStringLiteral("Seuls %1 de tes %2 %3 ont pu être lus (le serveur "
                                            "renvoyait toujours les mêmes).");
        reason =
            french
                ? (shortRead.read == 1 ? one : some).arg(read, expected, QLatin1String(noun.many))
                : QStringLiteral("Only %1 of your %2 %3 could be read (the server kept "
                                 "sending the same ones again).")
                      .arg(read, expected, QLatin1String(noun.many));
    } else if (shortRead.read == 1) {
        reason = french ? QStringLiteral("Seul le premier %1 a pu être lu (le serveur renvoyait "
                                         "toujours le même) ; il peut y en avoir d'autres.")
                              .arg(QLatin1String(noun.one))
                        : QStringLiteral("Only the first %1 could be read (the server kept "
                                         "sending it again); there may be more.")
                              .arg(QLatin1String(noun.one));
    } else {
        reason = french ? QStringLiteral("Seuls les %1 premiers %2 ont pu être lus (le serveur "
                                         "renvoyait toujours les mêmes) ; il peut y en avoir "
                                         "d'autres.")
                              .arg(read, QLatin1String(noun.many))
                        : QStringLiteral("Only the first %1 %2 could be read (the server kept "
                                         "sending the same ones again); there may be more.")
                              .arg(read, QLatin1String(noun.many));
    }
    if (list == List::Prompts)
        reason += french ? QStringLiteral(" Les chiffres ne comptent que les prompts lus.")
                         : QStringLiteral(" The figures count only the prompts read.");
    if (list == List::Templates)
        reason += french ? QStringLiteral(" Les templates parmi les autres ne sont pas affichés.")
                         : QStringLiteral(" Templates among the others are not shown.");
    return reason;
}

void tell(FailureNote& note, const std::optional<ShortRead>& shortRead, List list, bool french)
{
    if (shortRead)
        note.setTexts(shortReadHeading(french), shortReadReason(*shortRead, list, french));
    note.setVisible(shortRead.has_value());
}

} // namespace zered::ReadNotes
