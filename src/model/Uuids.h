#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>
#include <optional>

namespace zered::Uuids {

// The canonical 36-character form without braces. Records write upper case; request bodies,
// storage paths and webhook bodies that our own code builds use lower case.
QString upper(const QUuid& id);
QString lower(const QUuid& id);

// Reads exactly the 8-4-4-4-12 hexadecimal form, either case; braces, blanks or any other
// length give nothing. The nil UUID is a valid value.
std::optional<QUuid> parse(QStringView text);

} // namespace zered::Uuids
