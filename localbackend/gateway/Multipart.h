#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

namespace zered::localbackend {

// One part of a multipart/form-data body.
struct MultipartPart
{
    QByteArray name;                    // of its Content-Disposition
    std::optional<QByteArray> filename; // present for a file part
    QByteArray contentType;             // empty when the part names none
    QByteArray content;
};

// The parts of a multipart/form-data body, given the request's Content-Type; nothing when the
// type has no boundary or the body does not end with the closing delimiter.
std::optional<QList<MultipartPart>> parseMultipart(const QByteArray& contentType,
                                                   const QByteArray& body);

} // namespace zered::localbackend
