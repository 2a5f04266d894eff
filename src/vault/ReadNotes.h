#pragma once

#include "model/ListRead.h"

#include <QString>

#include <optional>

namespace zered {

class FailureNote;

// What a screen tells, where its list shows, of a read that stopped short of the list's end: the
// list shows the rows read, and the note says that others were left out.
namespace ReadNotes {

// The list a screen shows; the Templates tab's comes from a read of all the documents.
enum class List { Documents, Folders, Templates, Prompts };

QString shortReadHeading(bool french);
QString shortReadReason(const ShortRead& shortRead, List list, bool french);
// Fills `note` and shows it for a read that stopped short; hides it otherwise.
void tell(FailureNote& note, const std::optional<ShortRead>& shortRead, List list, bool french);

} // namespace ReadNotes

} // namespace zered
